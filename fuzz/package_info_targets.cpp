// PackageInfo documents as vendor packages carry them: reading their bundle targets must never
// crash or hang, whatever the install location and bundle paths say, and every target it keeps
// lies inside its own format's system folder.
#include "Vessik/base/Platform.hpp"
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/inspection/PackageInfoTargets.hpp"
#include "Vessik/inspection/PackageInspector.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vessik;
    std::vector<XmlDocument> documents;
    try {
        documents.push_back(
            XmlDocument::parse(std::string_view(reinterpret_cast<const char*>(data), size)));
    } catch (const XmlParseError&) {
        return 0;
    }
    for (const std::set<PlugInFormat>& enabled :
         {std::set<PlugInFormat>(allPlugInFormats.begin(), allPlugInFormats.end()),
          std::set<PlugInFormat>{PlugInFormat::au}}) {
        try {
            for (const BundleTarget& target :
                 PackageInspector::readPackageInfoTargets(documents, enabled)) {
                if (!PackageInspector::isPathInside(target.path,
                                                    systemFolder(target.format).string())) {
                    std::abort();
                }
            }
        } catch (const PluginProblem&) {
        }
    }
    return 0;
}

// The installer's choices output, in either of its two shapes and with any text around it:
// reading it must never crash or hang, and anything that is not a list of dictionaries is the
// one unreadable-choices error.
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/inspection/InstallerChoices.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const auto states = vessik::PackageInspector::parseInstallerChoices(bytes);
        (void)vessik::PackageInspector::choiceSelectionState("x", true, states, {});
    } catch (const vessik::PluginProblem&) {
    }
    return 0;
}

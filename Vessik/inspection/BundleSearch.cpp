// Looking for installed copies of a bundle by name in a plug-in folder.
#include "Vessik/base/FileExtensions.hpp"
#include "Vessik/base/PathText.hpp"
#include "Vessik/base/Text.hpp"
#include "Vessik/inspection/PackageInfoTargets.hpp"

#include <algorithm>
#include <sys/stat.h>
#include <system_error>

namespace vessik::PackageInspector {
namespace fs = std::filesystem;

namespace {

// Vendors nest bundles one or two folders deep ("Maker/Synth.vst3"); deeper trees are not
// plug-in folders any more.
constexpr int deepestFolderSearched = 1;

// lstat examines the link itself, not its target; a path that cannot be examined counts as no
// link.
bool isLink(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The extension is lowercased and given its dot back before the lookup, so "Synth.VST3" is looked
// up as ".vst3".
bool isBundleLike(const fs::path& path) {
    const std::string_view extension = PathText::pathExtension(path.native());
    return !extension.empty() && PluginConstants::bundleExtensions().contains(
                                     Text::lowercased("." + std::string(extension)));
}

// The starting folder has depth 0, and folders are entered down to depth 2: "A/B/Synth.vst3" is
// found, "A/B/C/Synth.vst3" is not.
void walk(const fs::path& folder, int depth, const std::string& lowercasedName,
          std::vector<fs::path>& found) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        return;
    }
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        entries.push_back(it->path());
    }
    // A listing that breaks off is dropped whole; matches from other folders stay in found.
    if (ec) {
        return;
    }
    // Directory listings come in no set order, so sorting settles the order of the results.
    std::stable_sort(entries.begin(), entries.end(), [](const fs::path& a, const fs::path& b) {
        return Text::compareCaseInsensitive(a.filename().native(), b.filename().native()) < 0;
    });
    for (const fs::path& entry : entries) {
        if (Text::lowercased(entry.filename().native()) == lowercasedName) {
            found.push_back(entry);
            // A match is not searched further. Links are matched by name here but not entered
            // below, which avoids link cycles.
            continue;
        }
        if (depth <= deepestFolderSearched && !isLink(entry) && fs::is_directory(entry, ec) &&
            !isBundleLike(entry)) {
            walk(entry, depth + 1, lowercasedName, found);
        }
    }
}

} // namespace

// A missing folder gives an empty result, not an error.
std::vector<fs::path> findBundles(const fs::path& folder, std::string_view name) {
    std::vector<fs::path> found;
    walk(folder, 0, Text::lowercased(name), found);
    return found;
}

} // namespace vessik::PackageInspector

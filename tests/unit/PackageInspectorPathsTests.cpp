// Folder containment, as staging and the package-info reader use it.
#include "Vessik/inspection/PackageInspector.hpp"

#include <gtest/gtest.h>

namespace bramlet::test {
namespace {

// Containment goes by whole path components once the dots are resolved, not by text prefix. VST30
// begins with the same characters as VST3 yet lies outside it, and /private/tmp/../etc/passwd
// becomes /private/etc/passwd, which has left the folder. The rows with a trailing slash and with
// "/" as folder catch a check that blindly appends a separator and then looks for "//".
TEST(PackageInspectorPaths, PathInsideFolder) {
    const struct {
        const char* path;
        const char* folder;
        bool inside;
    } cases[] = {
        {"/private/tmp/x/Synth.pkg", "/private/tmp", true},
        {"/private/tmp/x/Synth.pkg", "/private/tmp/", true},
        {"/Private/TMP/x/Synth.pkg", "/private/tmp", true},          // letter case ignored
        {"/private/var/../tmp/./x/Synth.pkg", "/private/tmp", true}, // detour through ".."
        {"/private/tmp/Ä.pkg", "/PRIVATE/TMP", true},
        {"/Library/Audio/Plug-Ins/VST3/x.vst3", "/Library/Audio/Plug-Ins/VST3", true},
        {"/Library/Audio/Plug-Ins/VST30/x.vst3", "/Library/Audio/Plug-Ins/VST3", false},
        {"/private/tmp", "/private/tmp", false}, // not inside itself
        {"/private/tmp/", "/private/tmp", false},
        {"/private/tmp/../etc/passwd", "/private/tmp", false},
        {"/private", "/private/tmp", false},
        {"/anything", "/", true},
    };
    for (const auto& c : cases) {
        // Wrapping the first operand in std::string makes + join text, since two char pointers
        // cannot be added.
        SCOPED_TRACE(std::string(c.path) + " in " + c.folder);
        EXPECT_EQ(vessik::PackageInspector::isPathInside(c.path, c.folder), c.inside);
    }
}

} // namespace
} // namespace bramlet::test

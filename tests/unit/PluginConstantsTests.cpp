/*
 * Checks the fixed extension sets, tool paths and uninstaller names, and the text made for counts
 * and sizes. The path checks need a MacRoot alive, while the others depend on their arguments
 * alone. The size test changes the process-wide locale and sets it back at its end.
 */
#include "Vessik/base/ByteCountText.hpp"
#include "Vessik/base/FileExtensions.hpp"
#include "Vessik/base/PluralText.hpp"
#include "Vessik/base/ToolPaths.hpp"
#include "Vessik/base/UninstallerNames.hpp"

#include "tests/support/MacRoot.hpp"

#include <clocale>
#include <gtest/gtest.h>

namespace {

using namespace vessik;

TEST(PluginConstants, ExtensionSetsAndPaths) {
    EXPECT_EQ(PluginConstants::packageExtensions(), (std::set<std::string>{".pkg", ".mpkg"}));
    EXPECT_EQ(PluginConstants::inputExtensions(),
              (std::set<std::string>{".pkg", ".mpkg", ".dmg", ".zip"}));
    // The size and the membership checks together prove the set holds exactly these eleven, so
    // adding an extension means changing both.
    EXPECT_EQ(PluginConstants::bundleExtensions().size(), 11u);
    for (const char* extension : {".component", ".vst3", ".vst", ".aaxplugin", ".clap", ".app",
                                  ".bundle", ".framework", ".plugin", ".kext", ".dext"}) {
        EXPECT_TRUE(PluginConstants::bundleExtensions().count(extension)) << extension;
    }
    // The lookup is case-sensitive, so a caller has to lower an extension before asking.
    EXPECT_FALSE(PluginConstants::bundleExtensions().count(".VST3"));

    bramlet::test::MacRoot mac;
    EXPECT_EQ(PluginConstants::backupRoot(), mac.root() / "Library/Audio/Plug-In Backups");
    EXPECT_EQ(PluginConstants::toolPath(PluginConstants::installerPath),
              mac.root() / "usr/sbin/installer");
}

TEST(PluginConstants, UninstallerNames) {
    for (const char* name :
         {"Uninstall.pkg", "UNINSTALLER", "Foo Uninstaller.pkg", "Tool Remover.pkg", "remove.pkg",
          "Remove Foo.pkg", "foo_remove.pkg", "x_remove_y", "remove"}) {
        EXPECT_TRUE(PluginConstants::isUninstallerName(name)) << name;
    }
    // "remove" must stand as a word of its own, with an underscore counting as a separator:
    // "foo_remove.pkg" matches, "RemoveTool.pkg" and "premove.pkg" do not.
    for (const char* name : {"removal.pkg", "removed.pkg", "RemoveTool.pkg", "Synth Installer.pkg",
                             "premove.pkg", ""}) {
        EXPECT_FALSE(PluginConstants::isUninstallerName(name)) << name;
    }
}

TEST(PluginConstants, PluralizedAppendsSUnlessOne) {
    EXPECT_EQ(pluralized(1, "plugin"), "1 plugin");
    EXPECT_EQ(pluralized(0, "plugin"), "0 plugins");
    EXPECT_EQ(pluralized(2, "package"), "2 packages");
    EXPECT_EQ(pluralized(-1, "plugin"), "-1 plugins");
    // The noun only gets an "s", without spelling rules, so irregular plurals do not suit this
    // function.
    EXPECT_EQ(pluralized(1234567, "copy"), "1234567 copys");
}

TEST(PluginConstants, FormatGigabytesIgnoresTheProcessLocale) {
    // A gigabyte is 1073741824 bytes here: 1610612736 / 1073741824 = 1.5. INT64_MAX is one byte
    // short of 8589934592 gigabytes and rounds up to it.
    const struct {
        std::int64_t bytes;
        const char* text;
    } cases[] = {{0, "0.0 GB"},          {1073741824, "1.0 GB"},   {1610612736, "1.5 GB"},
                 {2147483648, "2.0 GB"}, {-1073741824, "-1.0 GB"}, {INT64_MAX, "8589934592.0 GB"}};
    // A decimal comma locale must not leak into the text (skipped where it is not installed).
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    for (const auto& c : cases) {
        EXPECT_EQ(formatGigabytes(c.bytes), c.text) << c.bytes;
    }
    std::setlocale(LC_ALL, "C");
}

} // namespace

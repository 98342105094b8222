/*
 * Pins down how a plug-in format is recognised from its text, a file extension, a path or a
 * free-form name, and where its folders lie. Table rows drive the conversions in both directions,
 * so a new format needs a row at the same position as in allPlugInFormats. The later tests cover
 * the path helpers, which get the path, the folder and the letter-case rule as arguments and so
 * need no MacRoot.
 */
#include "Vessik/base/PathText.hpp"
#include "Vessik/base/Text.hpp"
#include "Vessik/model/PlugInFormat.hpp"

#include "tests/support/MacRoot.hpp"

#include <gtest/gtest.h>

namespace {

using namespace vessik;

TEST(PlugInFormat, TableOfTextsExtensionsAndFolders) {
    struct Row {
        PlugInFormat format;
        const char* text;
        const char* extension;
        const char* folder;
    };
    const Row rows[] = {
        {PlugInFormat::au, "AU", ".component", "/Library/Audio/Plug-Ins/Components"},
        {PlugInFormat::vst3, "VST3", ".vst3", "/Library/Audio/Plug-Ins/VST3"},
        {PlugInFormat::vst2, "VST2", ".vst", "/Library/Audio/Plug-Ins/VST"},
        {PlugInFormat::aax, "AAX", ".aaxplugin",
         "/Library/Application Support/Avid/Audio/Plug-Ins"},
        {PlugInFormat::clap, "CLAP", ".clap", "/Library/Audio/Plug-Ins/CLAP"},
    };
    // This has to be an ASSERT: the loop indexes allPlugInFormats by row number, and with fewer
    // formats than rows it would read past the end.
    ASSERT_EQ(allPlugInFormats.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(allPlugInFormats[i], row.format);
        EXPECT_EQ(textValue(row.format), row.text);
        EXPECT_EQ(formatFromText(row.text), row.format);
        EXPECT_EQ(bundleExtension(row.format), row.extension);
        EXPECT_EQ(systemFolderPath(row.format), row.folder);
    }
    // The text must match exactly: other letter case and a trailing space are refused, and "VST"
    // is not accepted as short for "VST2".
    for (const char* text : {"vst3", "Vst3", "AU ", "VST", ""}) {
        EXPECT_FALSE(formatFromText(text)) << text;
    }
}

TEST(PlugInFormat, FromFileExtensionAndPath) {
    EXPECT_EQ(formatFromFileExtension(".Component"), PlugInFormat::au);
    EXPECT_EQ(formatFromFileExtension(".VST3"), PlugInFormat::vst3);
    EXPECT_EQ(formatFromFileExtension(".vst"), PlugInFormat::vst2);
    // Extensions differ from the format texts: VST2 bundles end in ".vst" and AAX bundles in
    // ".aaxplugin", so ".vst2" and ".aax" name no format. The leading dot is required, but letter
    // case is ignored, unlike in formatFromText.
    EXPECT_FALSE(formatFromFileExtension(".vst2"));
    EXPECT_FALSE(formatFromFileExtension(".aax"));
    EXPECT_FALSE(formatFromFileExtension("vst3"));
    EXPECT_FALSE(formatFromFileExtension(""));

    EXPECT_EQ(formatFromPath("/x/Synth.AAXPLUGIN"), PlugInFormat::aax);
    EXPECT_EQ(formatFromPath("/x/Synth.VST3"), PlugInFormat::vst3);
    EXPECT_EQ(formatFromPath("/x/Synth.vst3/"), PlugInFormat::vst3);
    EXPECT_EQ(formatFromPath("/x/Synth.1.clap"), PlugInFormat::clap);
    EXPECT_FALSE(formatFromPath("/x/Synth"));
    // Only the last path component decides, so a parent folder called x.vst3 does not turn the
    // item inside it into a plug-in.
    EXPECT_FALSE(formatFromPath("/x.vst3/Synth"));
    EXPECT_FALSE(formatFromPath("/x/Synth.pkg"));
    EXPECT_FALSE(formatFromPath("/x/Synth."));
}

TEST(PlugInFormat, FoldersResolveThroughTheMacRootAndHome) {
    bramlet::test::MacRoot mac;
    EXPECT_EQ(userFolder(PlugInFormat::aax),
              mac.home() / "Library/Application Support/Avid/Audio/Plug-Ins");
    EXPECT_EQ(userFolder(PlugInFormat::au), mac.home() / "Library/Audio/Plug-Ins/Components");
    EXPECT_EQ(systemFolder(PlugInFormat::vst2), mac.root() / "Library/Audio/Plug-Ins/VST");
}

TEST(PlugInFormat, NamePatternsFindWholeTokensOnly) {
    struct Case {
        PlugInFormat format;
        const char* text;
        bool found;
    };
    // A bare "VST" counts as VST2, but not when a 3 follows, with or without a separator. The near
    // misses, such as "Australia" for AU and "clapping" for CLAP, keep a pattern from matching
    // inside a longer word.
    const Case cases[] = {
        {PlugInFormat::vst2, "Synth VST 2.4", true},
        {PlugInFormat::vst2, "vst-2", true},
        {PlugInFormat::vst2, "VST", true},
        {PlugInFormat::vst2, "VST3", false},
        {PlugInFormat::vst2, "vst 3", false},
        {PlugInFormat::vst3, "VST3", true},
        {PlugInFormat::vst3, "vst_3 plug-in", true},
        {PlugInFormat::vst3, "vst2", false},
        {PlugInFormat::au, "AUv3", true},
        {PlugInFormat::au, "Audio Units", true},
        {PlugInFormat::au, "audio-unit", true},
        {PlugInFormat::au, "Synth AU", true},
        {PlugInFormat::au, "Australia", false},
        {PlugInFormat::au, "audio", false},
        {PlugInFormat::aax, "AAX Native", true},
        {PlugInFormat::aax, "aaxplugin", false},
        {PlugInFormat::clap, "CLAP", true},
        {PlugInFormat::clap, "clapping", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nameRegex(c.format).search(c.text), c.found)
            << textValue(c.format) << " in " << c.text;
        // Compiling the pattern text separately must give the same answer as nameRegex, so the two
        // cannot drift apart.
        EXPECT_EQ(Text::Regex(namePattern(c.format), true).search(c.text), c.found);
    }
}

TEST(PathText, LastComponentAndExtensionIgnoreTrailingSlashes) {
    EXPECT_EQ(PathText::lastPathComponent("/Library/Synth.vst3"), "Synth.vst3");
    EXPECT_EQ(PathText::lastPathComponent("/Library/Synth.vst3//"), "Synth.vst3");
    EXPECT_EQ(PathText::lastPathComponent("Synth"), "Synth");
    // For the root, dropping trailing slashes would leave nothing, so "/" is returned as it is;
    // the empty path stays empty.
    EXPECT_EQ(PathText::lastPathComponent("/"), "/");
    EXPECT_EQ(PathText::lastPathComponent(""), "");
    EXPECT_EQ(PathText::pathExtension("/a.b/Synth.tar.gz"), "gz");
    EXPECT_EQ(PathText::pathExtension("/a.b/Synth"), "");
    EXPECT_EQ(PathText::pathExtension("/"), "");
}

// Each row: plain below "/L/VST3" where letter case counts, and where the volume ignores it.
TEST(PathText, PlainPathsBelowAFolder) {
    const struct {
        std::string_view path;
        bool plain;
        // Ignoring case can only forgive letter case. A row refused for "..", ".", a doubled or
        // trailing slash, or a control character is refused in this column too. The row with a NUL
        // passes its length, 22, because a string_view made from the bare literal would end at the
        // NUL and lose the rest.
        bool plainIgnoringCase;
    } rows[] = {
        {"/L/VST3/Synth.vst3", true, true},
        {"/L/VST3/Vendor/Synth.vst3", true, true},
        {"/l/vst3/Synth.vst3", false, true},
        {"/L/vst3/Synth.vst3", false, true},
        {"/L/VST3", false, false},
        {"/L/VST3/", false, false},
        {"/L/VST3x/Synth.vst3", false, false},
        {"/L/VST3/..", false, false},
        {"/L/VST3/../VST/Synth.vst", false, false},
        {"/L/VST3/./Synth.vst3", false, false},
        {"/L/VST3//Synth.vst3", false, false},
        {"/L/VST3/Synth.vst3/", false, false},
        {std::string_view("/L/VST3/..\0/Synth.vst3", 22), false, false}, // a NUL after ".."
        {"/L/VST3/Sy\x7Fnth.vst3", false, false},
    };
    using PathText::LetterCase;
    for (const auto& row : rows) {
        EXPECT_EQ(PathText::isPlainPathBelow(row.path, "/L/VST3", LetterCase::significant),
                  row.plain)
            << row.path;
        EXPECT_EQ(PathText::isPlainPathBelow(row.path, "/L/VST3", LetterCase::ignored),
                  row.plainIgnoringCase)
            << row.path;
    }
}

TEST(PathText, AtOrBelowAFolder) {
    // Here the folder itself counts as inside, unlike in isPlainPathBelow. The match must end at a
    // component boundary: "/L/VST30" begins with "/L/VST3" but is a sibling.
    const struct {
        std::string_view path;
        bool inside;
        bool insideIgnoringCase;
    } rows[] = {
        {"/L/VST3", true, true},           {"/L/VST3/Vendor", true, true},
        {"/L/vst3/Vendor", false, true},   {"/L/VST30", false, false},
        {"/L/vst30/Vendor", false, false}, {"/L", false, false},
        {"/M/VST3", false, false},
    };
    using PathText::LetterCase;
    for (const auto& row : rows) {
        EXPECT_EQ(PathText::isAtOrBelow(row.path, "/L/VST3", LetterCase::significant), row.inside)
            << row.path;
        EXPECT_EQ(PathText::isAtOrBelow(row.path, "/L/VST3", LetterCase::ignored),
                  row.insideIgnoringCase)
            << row.path;
    }
}

} // namespace

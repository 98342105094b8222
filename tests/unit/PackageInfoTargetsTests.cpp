/*
 * Checks how the PackageInfo documents of an installer become a list of plug-in bundles, and what
 * is then done with that list. readPackageInfoTargets resolves each bundle's path, reads its new
 * version and looks on disk for an installed copy; mergeDuplicateTargets reduces the list to one
 * target per path; uncheckedFormatFinding turns a deselected target into advice for the user. The
 * reading and search tests work on folders below a MacRoot, while the merge and finding tests use
 * made-up paths and set the state by hand. Most tests are tables or small variations of one base
 * target.
 */
#include "Vessik/inspection/PackageInfoTargets.hpp"

#include "tests/support/BundleBuilder.hpp"
#include "tests/support/MacRoot.hpp"
#include "tests/support/ProblemOf.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace PackageInspector = vessik::PackageInspector;
using bramlet::test::BundleBuilder;
using bramlet::test::MacRoot;
using vessik::BundleTarget;
using vessik::ChoiceSetting;
using vessik::Finding;
using vessik::PlugInFormat;
using vessik::XmlDocument;

// The default for read(). With every format enabled, a bundle without a version is dropped, which
// is why bundle() supplies one unless told otherwise.
const std::set<PlugInFormat> allFormats(vessik::allPlugInFormats.begin(),
                                        vessik::allPlugInFormats.end());

// A PackageInfo document; `location` absent leaves the attribute out.
std::string pkgInfo(const std::optional<std::string>& location, const std::string& body,
                    const std::string& identifier = "com.maker.synth") {
    // Values go in without XML escaping, so callers must not pass quotes, ampersands or angle
    // brackets.
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<pkg-info identifier=\"" +
                      identifier + "\" version=\"1.0\"";
    // An empty string still writes the attribute, which keeps a missing location and an empty one
    // as two separate cases.
    if (location) {
        xml += " install-location=\"" + *location + "\"";
    }
    return xml + ">" + body + "</pkg-info>";
}

// Passing nullopt leaves the version attribute out. The id is fixed and differs from the
// identifier of the pkg-info element, so a test can tell which of the two ends up in componentID.
std::string bundle(const std::string& path, const std::optional<std::string>& version = "1.0") {
    std::string xml = "<bundle path=\"" + path + "\" id=\"com.maker.x\"";
    if (version) {
        xml += " CFBundleShortVersionString=\"" + *version + "\"";
    }
    return xml + "/>";
}

std::vector<XmlDocument> documents(const std::vector<std::string>& texts) {
    std::vector<XmlDocument> parsed;
    for (const std::string& text : texts) {
        parsed.push_back(XmlDocument::parse(text));
    }
    return parsed;
}

class PackageInfoTargetsTest : public ::testing::Test {
protected:
    // Turns a macOS path into its place below the test root, the form in which targets report
    // their paths.
    std::string real(std::string_view macPath) const { return mac.path(macPath).string(); }

    std::vector<BundleTarget> read(const std::vector<std::string>& texts,
                                   const std::set<PlugInFormat>& enabled = allFormats) const {
        return PackageInspector::readPackageInfoTargets(documents(texts), enabled);
    }

    MacRoot mac;
};

TEST_F(PackageInfoTargetsTest, ResolvesInstallLocationsAndBundlePaths) {
    struct Case {
        std::optional<std::string> location;
        std::string path;
        std::string expected; // macOS path; empty: dropped
    };
    // A leading slash does not settle how a bundle path is read:
    // /Library/Audio/Plug-Ins/VST/Foo.vst replaces the location /tmp/stage, but /Foo.vst3 is
    // appended to the VST3 folder. A ".." inside the location is resolved when it stays below the
    // root, while "/.." is dropped and not treated as "/". Both bundle paths with ".." would end
    // at /Library/Audio/Plug-Ins/Foo.vst3, outside the VST3 folder. VST3.vst3 merely starts like
    // that folder's name, so a bare prefix comparison would wrongly accept it.
    const std::vector<Case> cases = {
        {"/Library/Audio/Plug-Ins/Components", "./Foo.component",
         "/Library/Audio/Plug-Ins/Components/Foo.component"},
        {std::nullopt, "Library/Audio/Plug-Ins/VST3/Foo.vst3",
         "/Library/Audio/Plug-Ins/VST3/Foo.vst3"},
        {"", "./Library/Audio/Plug-Ins/VST3/Foo.vst3", "/Library/Audio/Plug-Ins/VST3/Foo.vst3"},
        {"  //Library/Audio/Plug-Ins/CLAP/\n", "Foo.clap", "/Library/Audio/Plug-Ins/CLAP/Foo.clap"},
        {"/tmp/stage", "/Library/Audio/Plug-Ins/VST/Foo.vst",
         "/Library/Audio/Plug-Ins/VST/Foo.vst"},
        {"/Library/Audio/Plug-Ins/VST3", "/Foo.vst3", "/Library/Audio/Plug-Ins/VST3/Foo.vst3"},
        {"/", "/Library/Application Support/Avid/Audio/Plug-Ins/Foo.aaxplugin",
         "/Library/Application Support/Avid/Audio/Plug-Ins/Foo.aaxplugin"},
        {"/Library/Audio/Plug-Ins/Maker/../VST3", "Foo.vst3",
         "/Library/Audio/Plug-Ins/VST3/Foo.vst3"},
        {"/Library/Audio/Plug-Ins/VST3", " .//Maker/./Foo.VST3/ ",
         "/Library/Audio/Plug-Ins/VST3/Maker/Foo.VST3"},
        // Dropped: not in the folder of the bundle's format, no format, "..", the folder itself.
        {"/Applications", "Foo.app/Contents/PlugIns/Foo.component", ""},
        {"/Library/Audio/Plug-Ins/VST3", "Foo.component", ""},
        {"/Library/Audio/Plug-Ins/VST3", "Foo.bundle", ""},
        {"/Library/Audio/Plug-Ins/VST3", "../Foo.vst3", ""},
        {"/Library/Audio/Plug-Ins/VST3", "x/../../Foo.vst3", ""},
        {"/..", "Library/Audio/Plug-Ins/VST3/Foo.vst3", ""},
        {"/Library/Audio/Plug-Ins", "VST3.vst3", ""},
        {"/Library/Audio/Plug-Ins/VST3", "", ""},
        {"/Users/tester/Library/Audio/Plug-Ins/VST3", "Foo.vst3", ""},
    };
    for (const Case& c : cases) {
        const std::vector<BundleTarget> targets = read({pkgInfo(c.location, bundle(c.path))});
        if (c.expected.empty()) {
            EXPECT_TRUE(targets.empty()) << c.path << " in " << c.location.value_or("(none)");
            continue;
        }
        // Guards the index below; a failure here ends the whole test, not just this row.
        ASSERT_EQ(targets.size(), 1u) << c.path;
        EXPECT_EQ(targets[0].path, real(c.expected));
        EXPECT_EQ(targets[0].format, vessik::formatFromPath(c.expected));
    }
}

TEST_F(PackageInfoTargetsTest, FillsEveryFieldFromTheDocumentAndTheDisk) {
    // Three states side by side: installed with a version, installed without a plist, and not
    // installed. The spaces around 1.5 and 2.0 must be trimmed from both the plist and the XML.
    BundleBuilder(mac.path("/Library/Audio/Plug-Ins/VST3/Installed.vst3"))
        .value("CFBundleShortVersionString", " 1.5 ")
        .build();
    fs::create_directories(mac.path("/Library/Audio/Plug-Ins/VST3/NoPlist.vst3"));
    const std::vector<BundleTarget> targets = read(
        {pkgInfo("/Library/Audio/Plug-Ins/VST3", bundle("Installed.vst3", " 2.0\n") +
                                                     bundle("NoPlist.vst3") + bundle("New.vst3"))});
    // Fields left out keep their defaults. NoPlist.vst3 therefore exists but has no current
    // version, and New.vst3 sets neither.
    const std::vector<BundleTarget> expected = {
        {.path = real("/Library/Audio/Plug-Ins/VST3/Installed.vst3"),
         .format = PlugInFormat::vst3,
         .targetVersion = "2.0",
         .componentID = "com.maker.synth",
         .exists = true,
         .currentVersion = "1.5"},
        {.path = real("/Library/Audio/Plug-Ins/VST3/NoPlist.vst3"),
         .format = PlugInFormat::vst3,
         .targetVersion = "1.0",
         .componentID = "com.maker.synth",
         .exists = true},
        {.path = real("/Library/Audio/Plug-Ins/VST3/New.vst3"),
         .format = PlugInFormat::vst3,
         .targetVersion = "1.0",
         .componentID = "com.maker.synth"},
    };
    EXPECT_EQ(targets, expected);
}

TEST_F(PackageInfoTargetsTest, MissingVersionsAreKeptOnlyForDisabledFormats) {
    // The blank version of Bar.vst counts as missing, just like the absent one of Foo.vst.
    const std::string doc = pkgInfo("/Library/Audio/Plug-Ins/VST",
                                    bundle("Foo.vst", std::nullopt) + bundle("Bar.vst", "  "));
    EXPECT_TRUE(read({doc}).empty());
    // With AU alone enabled, VST is a disabled format, so both bundles stay in the list, with an
    // empty target version.
    const std::vector<BundleTarget> targets = read({doc}, {PlugInFormat::au});
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].targetVersion, "");
    EXPECT_EQ(targets[1].path, real("/Library/Audio/Plug-Ins/VST/Bar.vst"));
}

TEST_F(PackageInfoTargetsTest, RepeatsCountPerDocumentAndBundleVersionElementsFollow) {
    // Foo.vst3 1.0 appears both inside bundle-version and directly below pkg-info, and foo.VST3
    // differs from it in letter case alone; the three become one target. Foo.vst3 1.1 stays
    // because its version differs.
    const std::string first =
        pkgInfo("/Library/Audio/Plug-Ins/VST3",
                "<bundle-version>" + bundle("Foo.vst3", "1.0") + bundle("Other.vst3", "3.0") +
                    "</bundle-version>" + bundle("Foo.vst3", "1.0") + bundle("foo.VST3", "1.0") +
                    bundle("Foo.vst3", "1.1"));
    const std::string second =
        pkgInfo("/Library/Audio/Plug-Ins/VST3", bundle("Foo.vst3", "1.0"), "com.maker.other");
    // The root element is not pkg-info, so this document adds no target although it holds a bundle
    // element.
    const std::string distribution =
        "<installer-gui-script>" + bundle("Foo.vst3") + "</installer-gui-script>";
    const std::vector<BundleTarget> targets = read({first, distribution, second});
    std::vector<std::pair<std::string, std::string>> seen;
    for (const BundleTarget& target : targets) {
        // Keeps the file name after the last slash, so the expected list does not depend on where
        // the test root lies.
        seen.emplace_back(target.path.substr(target.path.rfind('/') + 1),
                          target.targetVersion + " " + target.componentID);
    }
    // Direct children come first and those inside bundle-version after them, hence 1.1 before
    // Other.vst3 although it is written later. The last row repeats path and version but comes
    // from another document, so it is kept.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Foo.vst3", "1.0 com.maker.synth"},
        {"Foo.vst3", "1.1 com.maker.synth"},
        {"Other.vst3", "3.0 com.maker.synth"},
        {"Foo.vst3", "1.0 com.maker.other"},
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(PackageInfoTargetsTest, ALinkedBundleStopsTheReading) {
    const fs::path elsewhere = BundleBuilder(mac.root() / "elsewhere" / "Foo.vst3").build();
    fs::create_directories(mac.path("/Library/Audio/Plug-Ins/VST3"));
    const fs::path link = mac.path("/Library/Audio/Plug-Ins/VST3/Foo.vst3");
    fs::create_directory_symlink(elsewhere, link);
    // Bar.vst3 comes first and is fine, but the exception means that no partial list is returned.
    EXPECT_EQ(bramlet::test::problemOf([&] {
                  read({pkgInfo("/Library/Audio/Plug-Ins/VST3",
                                bundle("Bar.vst3") + bundle("Foo.vst3"))});
              }),
              "Check linked plugin manually — " + link.string());
    // A link in a parent folder is followed: the bundle behind it counts as installed.
    fs::create_directories(mac.path("/Library/Audio/Plug-Ins"));
    const fs::path clapFolder = mac.root() / "clap-elsewhere";
    BundleBuilder(clapFolder / "Foo.clap").value("CFBundleShortVersionString", "0.9").build();
    // Here the CLAP folder is the link and Foo.clap is a real folder inside it, the reverse of the
    // case above.
    fs::create_directory_symlink(clapFolder, mac.path("/Library/Audio/Plug-Ins/CLAP"));
    const std::vector<BundleTarget> targets =
        read({pkgInfo("/Library/Audio/Plug-Ins/CLAP", bundle("Foo.clap"))});
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_TRUE(targets[0].exists);
    EXPECT_EQ(targets[0].currentVersion, "0.9");
}

// The format is VST3 whatever the path says; a test that needs another one sets it afterwards.
BundleTarget target(std::string path, std::string version, std::optional<bool> selected) {
    return {.path = std::move(path),
            .format = PlugInFormat::vst3,
            .targetVersion = std::move(version),
            .selected = selected};
}

TEST(MergeDuplicateTargets, KeepsOneTargetPerPath) {
    using Targets = std::vector<BundleTarget>;
    // An empty optional means that the choice is still open: neither selected nor deselected.
    const std::optional<bool> open;
    struct Case {
        std::string name;
        Targets input;
        Targets expected;
    };
    // Takes the target by value, so the row's own target is changed and nothing else.
    const auto withOthers = [](BundleTarget t, std::vector<std::string> others) {
        t.otherVersions = std::move(others);
        return t;
    };
    // Versions compare by number, so 1.10 beats 1.2 where text order would not, and 1.0 equals
    // 1.0.0. Selection is weighed before version: a selected 1.0 wins over an open 3.0, and a
    // deselected 9.0 vanishes beside a selected 1.0. Every expected result that lists other
    // versions is open, even when its best member was selected. A version is listed once, as with
    // the second gamma, and an empty best version is listed too.
    const std::vector<Case> cases = {
        {"empty", {}, {}},
        {"newest of open members, others listed",
         {target("/a/Foo.vst3", "1.2", open), target("/a/Foo.vst3", "1.10", open)},
         {withOthers(target("/a/Foo.vst3", "1.10", open), {"1.2"})}},
        {"letter case joins paths, the best keeps its spelling",
         {target("/a/Foo.VST3", "1.0", open), target("/a/foo.vst3", "2.0", open)},
         {withOthers(target("/a/foo.vst3", "2.0", open), {"1.0"})}},
        {"a selected member beats a newer open one",
         {target("/a/Foo.vst3", "3.0", open), target("/a/Foo.vst3", "1.0", true)},
         {withOthers(target("/a/Foo.vst3", "1.0", open), {"3.0"})}},
        {"deselected members give way to selected ones",
         {target("/a/Foo.vst3", "9.0", false), target("/a/Foo.vst3", "1.0", true)},
         {target("/a/Foo.vst3", "1.0", true)}},
        {"all deselected: the newest stays deselected, nothing listed",
         {target("/a/Foo.vst3", "1.0", false), target("/a/Foo.vst3", "2.0", false)},
         {target("/a/Foo.vst3", "2.0", false)}},
        {"equal versions: the earlier stays",
         {target("/a/Foo.vst3", "1.0", true), target("/a/Foo.vst3", "1.0.0", true)},
         {target("/a/Foo.vst3", "1.0", true)}},
        {"non-numeric versions: the earlier stays, the later is listed",
         {target("/a/Foo.vst3", "beta", true), target("/a/Foo.vst3", "gamma", true),
          target("/a/Foo.vst3", "gamma", true)},
         {withOthers(target("/a/Foo.vst3", "beta", open), {"gamma"})}},
        {"a lone empty version is listed when open",
         {target("/a/Foo.vst3", "", true)},
         {withOthers(target("/a/Foo.vst3", "", open), {""})}},
        {"a lone empty version stays when deselected",
         {target("/a/Foo.vst3", "", false)},
         {target("/a/Foo.vst3", "", false)}},
        {"an empty best lists every version, its own included",
         {target("/a/Foo.vst3", "", true), target("/a/Foo.vst3", "x", true)},
         {withOthers(target("/a/Foo.vst3", "", open), {"", "x"})}},
        {"groups keep the order of first appearance",
         {target("/a/B.vst3", "1", true), target("/a/A.vst3", "1", true),
          target("/a/B.vst3", "1", true)},
         {target("/a/B.vst3", "1", true), target("/a/A.vst3", "1", true)}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PackageInspector::mergeDuplicateTargets(c.input), c.expected) << c.name;
    }
}

TEST(TargetHelpers, FormatsAndSettingsByState) {
    const std::set<PlugInFormat> enabled = {PlugInFormat::au, PlugInFormat::vst3};
    // The input order and the repeated VST2 are kept; the function filters and does not build a
    // set.
    EXPECT_EQ(
        PackageInspector::disabledFormats(
            {PlugInFormat::vst2, PlugInFormat::au, PlugInFormat::clap, PlugInFormat::vst2},
            enabled),
        (std::vector<PlugInFormat>{PlugInFormat::vst2, PlugInFormat::clap, PlugInFormat::vst2}));
    EXPECT_FALSE(PackageInspector::includesEnabledFormat({}, enabled));
    BundleTarget vst2 = target("/a/Foo.vst", "1", true);
    vst2.format = PlugInFormat::vst2;
    EXPECT_FALSE(PackageInspector::includesEnabledFormat({vst2}, enabled));
    // The VST3 target is deselected and still counts, so the answer depends on the format and not
    // on the selection.
    EXPECT_TRUE(
        PackageInspector::includesEnabledFormat({vst2, target("/a/F.vst3", "1", false)}, enabled));
    // Choice a, whose selected field is left at its default, is filtered out; b and c keep their
    // order.
    EXPECT_EQ(
        PackageInspector::selectedSettings(
            {{.id = "b", .selected = true}, {.id = "a"}, {.id = "c", .selected = true}}),
        (std::vector<ChoiceSetting>{{.id = "b", .selected = true}, {.id = "c", .selected = true}}));
}

TEST(UncheckedFormatFinding, NamesTheFormatToSelect) {
    // The base case for this test: an installed target that the installer would bring to 2.0 but
    // leaves deselected. Each check below changes one property of it.
    const auto deselected = [](std::optional<std::string> current, std::string title = "") {
        BundleTarget t = target("/L/VST3/Synth.vst3", "2.0", false);
        t.exists = true;
        t.currentVersion = std::move(current);
        t.title = std::move(title);
        return t;
    };
    // Expected when the installed 1.5 is older than the offered 2.0, which means the user would
    // miss an update.
    const Finding skipped = {.kind = Finding::Kind::skipped,
                             .packageLabel = "Synth.pkg",
                             .format = PlugInFormat::vst3,
                             .path = "/L/VST3/Synth.vst3",
                             .currentVersion = "1.5",
                             .targetVersion = "2.0",
                             .reason = "Installer left VST3 unchecked.",
                             .step = "Open Synth.pkg, choose Customize and select VST3."};
    EXPECT_EQ(PackageInspector::uncheckedFormatFinding("Synth.pkg", deselected("1.5")), skipped);
    // The title vst3 is the format's name in other letters, so the step does not repeat it as a
    // listed name.
    EXPECT_EQ(PackageInspector::uncheckedFormatFinding("Synth.pkg", deselected("1.5", "vst3")),
              skipped);

    Finding titled = skipped;
    titled.step = "Open Synth.pkg, choose Customize and select VST3 (listed as \"VST 3 plug-in\").";
    EXPECT_EQ(
        PackageInspector::uncheckedFormatFinding("Synth.pkg", deselected("1.5", "VST 3 plug-in")),
        titled);

    // With no installed version, or with 2.0b1, which is not purely numeric, older or newer cannot
    // be decided. The finding is then a review and not a skipped update, and it reports the
    // current version as it was found.
    for (const std::optional<std::string>& current :
         {std::optional<std::string>(), std::optional<std::string>("2.0b1")}) {
        const std::optional<Finding> review =
            PackageInspector::uncheckedFormatFinding("Synth.pkg", deselected(current));
        ASSERT_TRUE(review);
        EXPECT_EQ(review->kind, Finding::Kind::review);
        EXPECT_EQ(review->currentVersion, current);
    }
    // 2.0.0 equals the offered 2.0 and 2.1 is newer, so leaving the format unchecked loses
    // nothing.
    EXPECT_FALSE(PackageInspector::uncheckedFormatFinding("Synth.pkg", deselected("2.0.0")));
    EXPECT_FALSE(PackageInspector::uncheckedFormatFinding("Synth.pkg", deselected("2.1")));
    BundleTarget missing = deselected("1.5");
    missing.exists = false;
    EXPECT_FALSE(PackageInspector::uncheckedFormatFinding("Synth.pkg", missing));
    // Both a selected and an open target stay silent; an explicit deselection is what leads to a
    // finding.
    for (const std::optional<bool> state : {std::optional<bool>(true), std::optional<bool>()}) {
        BundleTarget chosen = deselected("1.5");
        chosen.selected = state;
        EXPECT_FALSE(PackageInspector::uncheckedFormatFinding("Synth.pkg", chosen));
    }
}

TEST(FindBundles, SearchesThreeLevelsOutsideBundlesAndLinks) {
    MacRoot mac;
    const fs::path folder = mac.path("/Library/Audio/Plug-Ins/VST3");
    // Maker/Suite/synth.vst3 is on the third level and is found; a/b/c/Synth.vst3 is on the fourth
    // and is not. Copies inside Tools.bundle and Other.vst3 are left out because bundles are not
    // entered, whereas the hidden folder is searched.
    for (const char* relative :
         {"Synth.vst3", "Maker/SYNTH.vst3", "Maker/Suite/synth.vst3", "a/b/c/Synth.vst3",
          "Tools.bundle/Synth.vst3", "Other.vst3/Contents/Synth.vst3", ".hidden/Synth.vst3"}) {
        fs::create_directories(folder / relative);
    }
    bramlet::test::writeFile(folder / "Loose" / "synth.VST3", "a file counts too");
    // Following this link would list the two matches below Maker a second time.
    fs::create_directory_symlink(folder / "Maker", folder / "Linked");
    // Matches keep the spelling they have on disk. Suite comes before SYNTH.vst3, as it does when
    // letter case is ignored; byte order would put the capital Y first.
    const std::vector<fs::path> expected = {
        folder / ".hidden/Synth.vst3", folder / "Loose/synth.VST3",
        folder / "Maker/Suite/synth.vst3", folder / "Maker/SYNTH.vst3", folder / "Synth.vst3"};
    EXPECT_EQ(PackageInspector::findBundles(folder, "synth.vst3"), expected);
    // A start folder that is missing, or is in fact a file, gives an empty list and no exception.
    EXPECT_TRUE(PackageInspector::findBundles(folder / "missing", "Synth.vst3").empty());
    EXPECT_TRUE(PackageInspector::findBundles(folder / "Loose" / "synth.VST3", "x").empty());
}

} // namespace

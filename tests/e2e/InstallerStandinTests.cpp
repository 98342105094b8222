// The installer stand-in, run as a real process inside a fresh Mac root, on packages made by the
// package builder: its command lines, the two property lists it prints, how choice changes and
// choice scripts act, the confined payload install and its fault settings.
#include "Vessik/base/Subprocess.hpp"

#include "tests/support/MacRoot.hpp"
#include "tests/support/PackageBuilder.hpp"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <plist/plist.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace Subprocess = vessik::Subprocess;
using namespace bramlet::test;

// Starts the installer tool from a Mac root on packages built by the tests and checks its exit
// code, both output streams and the files that land in the root. A typical test edits a
// PackageSpec, writes it with writePkg(), runs the tool through run(), show() or showAfter(), and
// flattens printed property lists into text lines so that a complete state is compared at once.
// Packages and change files reuse the same names within a test, so a run has to finish before the
// next file is written. The helpers report missing or mistyped data as marker values, which turns
// a malformed list into a readable mismatch.
constexpr const char* auFolder = "/Library/Audio/Plug-Ins/Components";
constexpr const char* vst3Folder = "/Library/Audio/Plug-Ins/VST3";
constexpr const char* vstFolder = "/Library/Audio/Plug-Ins/VST";

// Frees a whole tree through its root, so nodes fetched from it are borrowed and must not be freed
// or used after the root is gone. unique_ptr skips the deleter for a null pointer, so a failed
// parse needs no special handling.
struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistFree>;

Plist parsePlist(const std::string& text) {
    plist_t root = nullptr;
    // The result code is not looked at: root stays null when the text cannot be parsed, and
    // callers test the returned pointer for that.
    plist_from_memory(text.data(), static_cast<uint32_t>(text.size()), &root);
    return Plist(root);
}

std::string stringOf(plist_t dict, const char* key) {
    plist_t node = plist_dict_get_item(dict, key);
    if (!node || plist_get_node_type(node) != PLIST_STRING) {
        // A marker instead of an empty string, so that an absent key and a key with empty text
        // stay distinguishable in a failed comparison.
        return "<missing>";
    }
    // The library hands out an allocated copy that the caller has to free, and value takes its own
    // copy before that happens.
    char* text = nullptr;
    plist_get_string_val(node, &text);
    std::string value(text);
    std::free(text);
    return value;
}

// Integers as their value, booleans as 0/1 plus 10 (so a test can tell the two types apart).
int numberOf(plist_t dict, const char* key) {
    // An integer 1 gives 1, true gives 11, false gives 10, and an absent key or another type gives
    // -1. The expected "s=1 e=11" thus demands an integer for the selected state and a boolean for
    // the enabled state.
    plist_t node = plist_dict_get_item(dict, key);
    if (node && plist_get_node_type(node) == PLIST_UINT) {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return static_cast<int>(value);
    }
    if (node && plist_get_node_type(node) == PLIST_BOOLEAN) {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return 10 + value;
    }
    return -1;
}

// -showChoiceChangesXML as "id attribute=value" lines in output order.
std::vector<std::string> flatChanges(const std::string& output) {
    Plist root = parsePlist(output);
    std::vector<std::string> lines;
    if (!root || plist_get_node_type(root.get()) != PLIST_ARRAY) {
        // An unreadable or non-array document gives this one line, while an empty array gives no
        // lines at all; the test without an outline depends on that difference.
        return {"<not an array>"};
    }
    for (uint32_t i = 0; i < plist_array_get_size(root.get()); ++i) {
        plist_t item = plist_array_get_item(root.get(), i);
        // A missing key shows up inside the line as "<missing>" or -1 instead of ending the test
        // program.
        lines.push_back(stringOf(item, "choiceIdentifier") + " " +
                        stringOf(item, "choiceAttribute") + "=" +
                        std::to_string(numberOf(item, "attributeSetting")));
    }
    return lines;
}

// -showChoicesAfterApplyingChangesXML as indented lines "id s=<selected> e=<enabled> v=<visible>
// kb=<size>", children two spaces deeper.
void treeLines(plist_t array, const std::string& indent, std::vector<std::string>& out) {
    for (uint32_t i = 0; i < plist_array_get_size(array); ++i) {
        plist_t item = plist_array_get_item(array, i);
        // The parent is added before the recursion into its children, and out is shared by the
        // calls, so the lines come in document order: "plugins" first, then "  au" beneath it.
        out.push_back(indent + stringOf(item, "choiceIdentifier") +
                      " s=" + std::to_string(numberOf(item, "choiceIsSelected")) +
                      " e=" + std::to_string(numberOf(item, "choiceIsEnabled")) +
                      " v=" + std::to_string(numberOf(item, "choiceIsVisible")) +
                      " kb=" + std::to_string(numberOf(item, "choiceSizeInKilobytes")));
        // A choice without childItems yields null here and ends the recursion.
        if (plist_t children = plist_dict_get_item(item, "childItems")) {
            treeLines(children, indent + "  ", out);
        }
    }
}

std::vector<std::string> choiceTree(const std::string& output) {
    // Has to outlive treeLines(), which works on nodes borrowed from this tree.
    Plist root = parsePlist(output);
    if (!root || plist_get_node_type(root.get()) != PLIST_ARRAY) {
        return {"<not an array>"};
    }
    std::vector<std::string> lines;
    treeLines(root.get(), "", lines);
    return lines;
}

// Writes one dictionary per pair, in the order given, because the tool applies changes one after
// another and an earlier change can disable a later choice. An empty list gives a valid file with
// an empty array. Identifiers go into the XML unescaped, so they must not contain characters such
// as & or <.
std::string choiceChangesFile(const std::vector<std::pair<std::string, bool>>& changes) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n";
    for (const auto& [id, selected] : changes) {
        xml += "<dict><key>attributeSetting</key><integer>" + std::string(selected ? "1" : "0") +
               "</integer><key>choiceAttribute</key><string>selected</string>"
               "<key>choiceIdentifier</key><string>" +
               id + "</string></dict>\n";
    }
    return xml + "</array>\n</plist>\n";
}

int modeOf(const fs::path& path) {
    struct stat st {};
    // lstat describes a link itself and not its target. The mask drops the file type but keeps the
    // set-uid, set-gid and sticky bits next to the permissions, so 0100755 becomes 0755 while
    // 06755 stays visible as such. A missing path gives -1, which equals no mode.
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

class InstallerStandin : public ::testing::Test {
protected:
    fs::path tool() const { return mac.path("/usr/sbin/installer"); }

    // A failing tool is reported through exitCode in the returned output, next to what it wrote to
    // stdout and stderr, so tests can check refusals the same way as successes.
    Subprocess::Output run(const std::vector<std::string>& args) const {
        return Subprocess::run(tool(), args, 60, Subprocess::defaultEnvironment());
    }

    // With the default name a second call replaces the first package. A test that wants another
    // file name, for instance because the name shows in the output, passes its own.
    fs::path writePkg(const PackageSpec& spec, const std::string& name = "Synth.pkg") const {
        const fs::path path = mac.tmp() / name;
        writePackage(path, spec);
        return path;
    }

    // The file name is fixed, so the path returned by an earlier call refers to the newest
    // content.
    fs::path writeChanges(const std::vector<std::pair<std::string, bool>>& changes) const {
        const fs::path path = mac.tmp() / "changes.plist";
        writeFile(path, choiceChangesFile(changes));
        return path;
    }

    Subprocess::Output show(const fs::path& pkg) const {
        return run({"-pkg", pkg.string(), "-target", "/", "-showChoiceChangesXML"});
    }

    Subprocess::Output showAfter(const fs::path& pkg, const fs::path& changes) const {
        // The path of the change file has to follow its option directly; leaving it out is a usage
        // error.
        return run({"-pkg", pkg.string(), "-target", "/", "-showChoicesAfterApplyingChangesXML",
                    changes.string()});
    }

    // A product archive with AU, VST3 and VST2 components, one choice each.
    static PackageSpec threeFormats() {
        PackageSpec spec;
        spec.title = "Synth";
        // Tests edit these entries by position: index 0 is the Audio Unit, 1 the VST3 and 2 the
        // VST2 component, and the choices below follow the same order. Reordering either list
        // would silently change what those tests damage or deselect.
        spec.components = {
            pluginComponent("com.maker.synth.au", auFolder, "Synth.component", "1.2.0"),
            pluginComponent("com.maker.synth.vst3", vst3Folder, "Synth.vst3", "1.2.0"),
            pluginComponent("com.maker.synth.vst", vstFolder, "Synth.vst", "1.2.0"),
        };
        spec.choices = {
            {.id = "au", .title = "Audio Unit", .pkgRefs = {"com.maker.synth.au"}},
            {.id = "vst3", .title = "VST3", .pkgRefs = {"com.maker.synth.vst3"}},
            {.id = "vst", .title = "VST", .pkgRefs = {"com.maker.synth.vst"}},
        };
        return spec;
    }

    MacRoot mac;
};

TEST_F(InstallerStandin, AcceptsOnlyItsCommandLines) {
    const std::string pkg = writePkg(threeFormats()).string();
    // An empty change list, so that the accepted command line with this option succeeds without
    // altering a choice.
    const std::string changes = writeChanges({}).string();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string stderrPart;
    };
    // The order of options is part of the contract: -target before -pkg is refused although both
    // values are valid. An empty package path counts as wrong usage, whereas a path to a missing
    // file gets its own message, as do a foreign target volume and a missing change file. The
    // empty text in the two accepted rows is found in anything, so these rows say nothing about
    // stderr.
    const std::vector<Case> cases = {
        {{"-pkg", pkg, "-target", "/", "-showChoiceChangesXML"}, 0, ""},
        {{"-pkg", pkg, "-target", "/", "-showChoicesAfterApplyingChangesXML", changes}, 0, ""},
        {{"-target", "/", "-pkg", pkg, "-showChoiceChangesXML"}, 1, "Usage: installer"},
        {{"-pkg", pkg, "-target", "/", "-showChoicesXML"}, 1, "Usage: installer"},
        {{"-pkg", pkg, "-target", "/", "-showChoiceChangesXML", "extra"}, 1, "Usage: installer"},
        {{"-pkg", pkg, "-target", "/", "-applyChoiceChangesXML"}, 1, "Usage: installer"},
        {{"-pkg", pkg, "-target", "/", "-showChoicesAfterApplyingChangesXML"}, 1, "Usage"},
        {{"-pkg", pkg, "-target"}, 1, "Usage: installer"},
        {{"-pkg", pkg, "-target", "/", "-verbose", "-showChoiceChangesXML"}, 1, "Usage"},
        {{"-pkg", "", "-target", "/"}, 1, "Usage: installer"},
        {{}, 1, "Usage: installer"},
        {{"-pkg", pkg, "-target", "/Volumes/Other", "-showChoiceChangesXML"},
         1,
         "installer: Error - the target volume specified was invalid: '/Volumes/Other'."},
        {{"-pkg", pkg + ".missing", "-target", "/", "-showChoiceChangesXML"},
         1,
         "installer: Error - the package path specified was invalid: '" + pkg + ".missing'."},
        {{"-pkg", pkg, "-target", "/", "-showChoicesAfterApplyingChangesXML", changes + ".none"},
         1,
         "could not read the choice changes file"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) {
            line += a + " ";
        }
        // Shows the joined arguments with a failure, as the table rows carry no name.
        SCOPED_TRACE(line);
        const auto out = run(c.args);
        EXPECT_EQ(out.exitCode, c.exitCode) << out.stderrData;
        EXPECT_NE(out.stderrData.find(c.stderrPart), std::string::npos) << out.stderrData;
        // A refused call must leave stdout empty, since a caller would otherwise try to parse a
        // partial list.
        if (c.exitCode != 0) {
            EXPECT_EQ(out.stdoutData, "");
        }
    }
}

TEST_F(InstallerStandin, ShowChoiceChangesPrintsTheSystemsPropertyList) {
    PackageSpec spec = threeFormats();
    // One choice keeps the expected text short; the other two components remain in the package
    // without a choice.
    spec.choices = {{.id = "au", .title = "Audio Unit", .pkgRefs = {"com.maker.synth.au"}}};
    const auto out = show(writePkg(spec));
    ASSERT_EQ(out.exitCode, 0) << out.stderrData;
    // Byte for byte what the system's serializer writes: sorted keys, integer settings.
    auto dict = [](const char* attribute) {
        // Makes the entry for one attribute. The same choice appears three times in the list, as
        // visible, enabled and selected, in that order.
        return std::string("\t<dict>\n\t\t<key>attributeSetting</key>\n\t\t<integer>1</integer>\n"
                           "\t\t<key>choiceAttribute</key>\n\t\t<string>") +
               attribute +
               "</string>\n\t\t<key>choiceIdentifier</key>\n\t\t<string>au</string>\n\t</dict>\n";
    };
    // Compares the raw text, because parsing would hide differences in indentation, key order and
    // the document type line.
    EXPECT_EQ(out.stdoutData, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                              "<plist version=\"1.0\">\n<array>\n" +
                                  dict("visible") + dict("enabled") + dict("selected") +
                                  "</array>\n</plist>\n");
}

// Nested lines and the script forms the stand-in understands.
PackageSpec scriptedPackage() {
    PackageSpec spec;
    spec.title = "Scripted";
    spec.components = {
        pluginComponent("com.maker.au", auFolder, "S.component", "1.0"),
        pluginComponent("com.maker.vst3", vst3Folder, "S.vst3", "1.0"),
        pluginComponent("com.maker.vst", vstFolder, "S.vst", "1.0"),
    };
    // Gives one component a size of its own, which the tree lines show as kb=40 for its choice.
    spec.components[1].installKBytes = "40";
    // The scripts depend on each other. With au off at the start, !choices.au.selected is true and
    // the VST3 choice is enabled. The vst script then gives true && (true || false), so vst is
    // selected though hidden. An identifier with dots needs the bracket form, because dots
    // separate properties in a script. The docs choice has no component, starts selected through
    // true && !false, and is disabled from the start.
    spec.choices = {
        {.id = "plugins",
         .title = "Plug-ins",
         .children =
             {
                 {.id = "au", .title = "AU", .pkgRefs = {"com.maker.au"}, .startSelected = "false"},
                 {.id = "com.maker.vst3.choice",
                  .title = "VST3",
                  .pkgRefs = {"com.maker.vst3"},
                  .enabled = "!choices.au.selected"},
                 {.id = "vst",
                  .title = "VST",
                  .pkgRefs = {"com.maker.vst"},
                  .startVisible = "false",
                  .selected = "my.choice.selected && (choices['com.maker.vst3.choice'].selected || "
                              "choices[\"au\"].selected)"},
             }},
        {.id = "docs",
         .title = "Manual",
         .startSelected = "true && !false",
         .startEnabled = "false"},
    };
    return spec;
}

TEST_F(InstallerStandin, ShowsNestedChoicesWithTheirScriptedStates) {
    const fs::path pkg = writePkg(scriptedPackage());
    const auto out = show(pkg);
    ASSERT_EQ(out.exitCode, 0) << out.stderrData;
    // Five choices with three attributes give fifteen lines. Nesting does not show here: a group
    // comes before its children in one flat list, and plugins counts as selected although au
    // beneath it is not.
    EXPECT_EQ(flatChanges(out.stdoutData),
              (std::vector<std::string>{
                  "plugins visible=1", "plugins enabled=1", "plugins selected=1", "au visible=1",
                  "au enabled=1", "au selected=0", "com.maker.vst3.choice visible=1",
                  "com.maker.vst3.choice enabled=1", "com.maker.vst3.choice selected=1",
                  "vst visible=0", "vst enabled=1", "vst selected=1", "docs visible=1",
                  "docs enabled=0", "docs selected=1"}));

    // With an empty change file the other option must report the same states, now nested and with
    // sizes. Groups and choices without components have a size of 0.
    const auto tree = showAfter(pkg, writeChanges({}));
    ASSERT_EQ(tree.exitCode, 0) << tree.stderrData;
    EXPECT_EQ(choiceTree(tree.stdoutData),
              (std::vector<std::string>{"plugins s=1 e=11 v=11 kb=0", "  au s=0 e=11 v=11 kb=1",
                                        "  com.maker.vst3.choice s=1 e=11 v=11 kb=40",
                                        "  vst s=1 e=11 v=10 kb=1", "docs s=1 e=10 v=11 kb=0"}));
    // The tree names a component by the package's file URL, with the component's folder inside the
    // archive as the fragment.
    EXPECT_NE(tree.stdoutData.find("<string>file://localhost" + pkg.string() +
                                   "#com.maker.vst3.pkg</string>"),
              std::string::npos);
}

TEST_F(InstallerStandin, ChoiceChangesActOnlyOnEnabledChoices) {
    const fs::path pkg = writePkg(scriptedPackage());
    struct Case {
        std::string name;
        // Applied from first to last; the case that selects au before touching VST3 depends on
        // this order.
        std::vector<std::pair<std::string, bool>> changes;
        std::vector<std::string> tree;
    };
    // Traced through the scripts: with VST3 off and au off, vst becomes true && (false || false)
    // and drops out. Selecting au first turns !choices.au.selected to false, so VST3 is disabled
    // and keeps s=1 against the later request, and the unknown identifier is passed over without
    // an error. In the last case my.choice.selected is false for vst, so selecting au cannot bring
    // it back.
    const std::vector<Case> cases = {
        {"disabled choice keeps its state",
         {{"docs", false}},
         {"plugins s=1 e=11 v=11 kb=0", "  au s=0 e=11 v=11 kb=1",
          "  com.maker.vst3.choice s=1 e=11 v=11 kb=40", "  vst s=1 e=11 v=10 kb=1",
          "docs s=1 e=10 v=11 kb=0"}},
        {"deselecting vst3 takes vst along through its script",
         {{"com.maker.vst3.choice", false}},
         {"plugins s=1 e=11 v=11 kb=0", "  au s=0 e=11 v=11 kb=1",
          "  com.maker.vst3.choice s=0 e=11 v=11 kb=40", "  vst s=0 e=11 v=10 kb=1",
          "docs s=1 e=10 v=11 kb=0"}},
        {"selecting au disables vst3, whose later change is then ignored",
         {{"au", true}, {"com.maker.vst3.choice", false}, {"unknown", false}},
         {"plugins s=1 e=11 v=11 kb=0", "  au s=1 e=11 v=11 kb=1",
          "  com.maker.vst3.choice s=1 e=10 v=11 kb=40", "  vst s=1 e=11 v=10 kb=1",
          "docs s=1 e=10 v=11 kb=0"}},
        {"a deselected vst stays off",
         {{"vst", false}, {"au", true}},
         {"plugins s=1 e=11 v=11 kb=0", "  au s=1 e=11 v=11 kb=1",
          "  com.maker.vst3.choice s=1 e=10 v=11 kb=40", "  vst s=0 e=11 v=10 kb=1",
          "docs s=1 e=10 v=11 kb=0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = showAfter(pkg, writeChanges(c.changes));
        ASSERT_EQ(out.exitCode, 0) << out.stderrData;
        // Compares the complete tree, so a change that also moved some other choice would be
        // noticed.
        EXPECT_EQ(choiceTree(out.stdoutData), c.tree);
    }
}

TEST_F(InstallerStandin, RefusesMalformedChoiceChangesFiles) {
    const fs::path pkg = writePkg(threeFormats());
    const fs::path changes = mac.tmp() / "bad.plist";
    // From the outside in: text that is no property list, a dictionary where the array belongs, a
    // string where a dictionary belongs, an entry without attributeSetting, and a setting of 2
    // where 0 or 1 is expected.
    for (const std::string& text : {
             std::string("not a plist"),
             std::string("<plist><dict/></plist>"),
             std::string("<plist><array><string>au</string></array></plist>"),
             std::string("<plist><array><dict><key>choiceIdentifier</key><string>au</string>"
                         "<key>choiceAttribute</key><string>selected</string></dict></array>"
                         "</plist>"),
             std::string("<plist><array><dict><key>choiceIdentifier</key><string>au</string>"
                         "<key>choiceAttribute</key><string>selected</string>"
                         "<key>attributeSetting</key><integer>2</integer></dict></array></plist>"),
         }) {
        SCOPED_TRACE(text);
        writeFile(changes, text);
        const auto out = showAfter(pkg, changes);
        EXPECT_EQ(out.exitCode, 1);
        EXPECT_EQ(out.stdoutData, "");
        // Checks just the common start of the message; the wording after it may differ between the
        // five texts.
        EXPECT_NE(out.stderrData.find("installer: Error - "), std::string::npos);
    }
}

TEST_F(InstallerStandin, FailsOnScriptsItCannotRun) {
    // Marks the border of the script language. Refused are comparisons, function calls, reading
    // .enabled, an unknown choice, an operator without a right side, an open parenthesis, a bare
    // number, an empty script, an escaped quote in a key and a second statement. The forms that do
    // work are in scriptedPackage().
    for (const char* expression :
         {"system.compareVersions(system.version.ProductVersion, '10.15') >= 0",
          "choices.au.selected == true", "isSupported()", "choices.au.enabled",
          "choices.missing.selected", "choices['au'].selected &&", "(true", "1", "",
          "choices['a\\'u'].selected", "true; false"}) {
        SCOPED_TRACE(expression);
        PackageSpec spec = threeFormats();
        spec.choices[1].selected = expression;
        const fs::path pkg = writePkg(spec);
        // Showing and installing both have to evaluate the script, so both must fail the same way.
        // The two runs are finished before the loop body checks the first result.
        for (const auto& out : {show(pkg), run({"-pkg", pkg.string(), "-target", "/"})}) {
            EXPECT_EQ(out.exitCode, 1);
            EXPECT_EQ(out.stdoutData, "");
            EXPECT_NE(out.stderrData.find("installer: Error - "), std::string::npos);
            // The message has to quote the script. For the empty script this search succeeds on
            // any text, so there the check above carries the weight.
            EXPECT_NE(out.stderrData.find(expression), std::string::npos) << out.stderrData;
        }
    }
    // One look after the loop is enough: an install in any round would have left this folder
    // behind.
    EXPECT_FALSE(fs::exists(mac.path(auFolder)));
}

TEST_F(InstallerStandin, InstallsTheSelectedComponentsPayloads) {
    PackageSpec spec = threeFormats();
    // Sets the archive format for the first component alone, so one install reads it next to
    // payloads in the builder's default format.
    spec.components[0].payloadFormat = CpioFormat::newc;
    spec.components[0].folderName = "Synth AU.pkg"; // located as "#Synth%20AU.pkg"
    const fs::path pkg = writePkg(spec);
    const auto out = run({"-pkg", pkg.string(), "-target", "/", "-applyChoiceChangesXML",
                          writeChanges({{"vst", false}}).string()});
    ASSERT_EQ(out.exitCode, 0) << out.stderrData;
    // The name comes from the title in the package, not from the file name.
    EXPECT_EQ(out.stdoutData, "installer: Package name is Synth\n"
                              "installer: Installing at base path /\n"
                              "installer: The install was successful.\n");
    const fs::path au = mac.path(auFolder) / "Synth.component";
    // The bundle's identifier is the component's identifier with ".bundle" added, so this also
    // shows that the right component's payload went here.
    EXPECT_EQ(readFile(au / "Contents/Info.plist"),
              infoPlistXml("com.maker.synth.au.bundle", "Synth", "1.2.0"));
    // The two modes differ within one bundle, so they must be set per file and not by one default.
    EXPECT_EQ(modeOf(au / "Contents/MacOS/Synth"), 0755);
    EXPECT_EQ(modeOf(au / "Contents/Info.plist"), 0644);
    EXPECT_TRUE(fs::is_regular_file(mac.path(vst3Folder) / "Synth.vst3/Contents/Info.plist"));
    // Even the folder is absent, because the install location is created just for components that
    // are installed.
    EXPECT_FALSE(fs::exists(mac.path(vstFolder)));

    // Installing again over the first install replaces the files.
    const auto again = run({"-pkg", pkg.string(), "-target", "/"});
    EXPECT_EQ(again.exitCode, 0) << again.stderrData;
    EXPECT_TRUE(fs::is_regular_file(mac.path(vstFolder) / "Synth.vst/Contents/Info.plist"));
}

TEST_F(InstallerStandin, InstallsABareComponentPackage) {
    PackageSpec spec;
    // Without the product archive there is no title and no choice list. The tool then offers a
    // single choice named after the component's identifier and takes the package name from the
    // file name, without its extension.
    spec.productArchive = false;
    spec.components = {pluginComponent("com.maker.fx.vst3", vst3Folder, "Fx.vst3", "2.0")};
    const fs::path pkg = writePkg(spec, "Fx Installer.pkg");
    const auto shown = show(pkg);
    ASSERT_EQ(shown.exitCode, 0) << shown.stderrData;
    EXPECT_EQ(
        flatChanges(shown.stdoutData),
        (std::vector<std::string>{"com.maker.fx.vst3 visible=1", "com.maker.fx.vst3 enabled=1",
                                  "com.maker.fx.vst3 selected=1"}));
    const auto out = run({"-pkg", pkg.string(), "-target", "/"});
    ASSERT_EQ(out.exitCode, 0) << out.stderrData;
    EXPECT_EQ(out.stdoutData, "installer: Package name is Fx Installer\n"
                              "installer: Installing at base path /\n"
                              "installer: The install was successful.\n");
    EXPECT_TRUE(fs::is_regular_file(mac.path(vst3Folder) / "Fx.vst3/Contents/Info.plist"));
}

TEST_F(InstallerStandin, SaysWhenTheInstallRequiresARestart) {
    struct Case {
        std::string name;
        // Stands for the request inside the component itself, while onConclusion stands for the
        // one in the package's pkg-ref; either is enough for a restart.
        std::optional<std::string> postinstallAction;
        std::optional<std::string> onConclusion;
        bool deselectIt;
        bool restart;
    };
    // "None" is a stated value that asks for nothing, and a recommended restart is announced just
    // like a required one. In the last row both sources ask, but the component is deselected, so
    // its wishes do not count.
    const std::vector<Case> cases = {
        {"nothing asks", std::nullopt, "None", false, false},
        {"pkg-ref requires it", std::nullopt, "RequireRestart", false, true},
        {"pkg-ref recommends it", std::nullopt, "RecommendRestart", false, true},
        {"PackageInfo asks", "restart", std::nullopt, false, true},
        {"the asking component is not installed", "restart", "RequireRestart", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackageSpec spec = threeFormats();
        // Index 2 is the VST2 component, the one that the deselected vst choice belongs to.
        spec.components[2].postinstallAction = c.postinstallAction;
        spec.components[2].onConclusion = c.onConclusion;
        const fs::path pkg = writePkg(spec);
        std::vector<std::string> args = {"-pkg", pkg.string(), "-target", "/"};
        if (c.deselectIt) {
            args.push_back("-applyChoiceChangesXML");
            args.push_back(writeChanges({{"vst", false}}).string());
        }
        const auto out = run(args);
        ASSERT_EQ(out.exitCode, 0) << out.stderrData;
        const std::string lastLines = c.restart
                                          ? "installer: The install was successful.\n"
                                            "installer: The install requires restarting now.\n"
                                          : "installer: The install was successful.\n";
        EXPECT_TRUE(out.stdoutData.ends_with(lastLines)) << out.stdoutData;
        // The check above looks at the end of the output; this one also excludes a restart line
        // anywhere before it.
        EXPECT_EQ(out.stdoutData.find("restarting") != std::string::npos, c.restart);
    }
}

TEST_F(InstallerStandin, KeepsPayloadsInsideTheirInstallLocation) {
    // Lies in the Mac root beside the install location. The cases aim their payloads here, so any
    // file in it afterwards means that a payload left its place.
    const fs::path outside = mac.root() / "outside";
    const fs::path vst3 = mac.path(vst3Folder);
    struct Case {
        std::string name;
        std::vector<CpioFileEntry> payload;
        // May be empty, for cases that need nothing in place before the install, so it is tested
        // before it is called.
        std::function<void()> prepare;
        std::string reason;
    };
    const std::string inside = "./Fx.vst3/Contents/Info.plist";
    // Four steps up lead from VST3 over Plug-Ins, Audio and Library to the root, so
    // "./../../../../outside/evil" would land in outside. The name starting with Fx.vst3 needs
    // five, the first one undoing that folder. The link cases put a link at different points of
    // the path: one made by the payload itself, one already there as the bundle folder, one as the
    // install location and one as the final file. The raw mode 020644 marks a character device.
    const std::vector<Case> cases = {
        {"absolute name",
         {{.name = outside.string() + "/evil", .content = "x"}},
         {},
         "absolute name"},
        {"parent folder name",
         {{.name = "./../../../../outside/evil", .content = "x"}},
         {},
         "'..'"},
        {"parent folder inside a name",
         {{.name = "Fx.vst3/../../../../../outside/evil"}},
         {},
         "'..'"},
        {"a link the payload makes",
         {{.name = "./Fx.vst3", .content = outside.string(), .type = CpioType::symlink},
          {.name = inside, .content = "x"}},
         {},
         "link"},
        {"a link already in the install location",
         {{.name = inside, .content = "x"}},
         [&] {
             fs::create_directories(vst3);
             // Takes the place of the bundle folder, so writing Contents/Info.plist below it would
             // end up in outside.
             fs::create_symlink(outside, vst3 / "Fx.vst3");
         },
         "link"},
        {"a link as the install location",
         {{.name = inside, .content = "x"}},
         [&] {
             // Creates just the parent, leaving the name VST3 free for the link.
             fs::create_directories(vst3.parent_path());
             fs::create_symlink(outside, vst3);
         },
         "link"},
        {"a link where a file goes",
         {{.name = "./Fx.vst3", .type = CpioType::directory, .mode = 0755},
          {.name = "./Fx.vst3/evil", .content = "x"}},
         [&] {
             fs::create_directories(vst3 / "Fx.vst3");
             // The link's target does not exist. Opening it for writing would create outside/evil,
             // which the check for an empty folder would reveal.
             fs::create_symlink(outside / "evil", vst3 / "Fx.vst3/evil");
         },
         "link"},
        {"a device", {{.name = "./Fx.vst3", .rawMode = 020644}}, {}, "not a folder, file or link"},
        {"an install location with '..'",
         {{.name = inside, .content = "x"}},
         {},
         "refused install location '/Library/../outside'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes links left by the previous case; remove_all deletes a link without following it.
        // The folder outside is then made anew, so finding it empty later says something about
        // this case alone.
        fs::remove_all(mac.path("/Library/Audio"));
        fs::remove_all(outside);
        fs::create_directories(outside);
        if (c.prepare) {
            c.prepare();
        }
        PackageSpec spec;
        spec.title = "Fx";
        spec.components = {pluginComponent("com.maker.fx", vst3Folder, "Fx.vst3", "1.0")};
        spec.components[0].payload = c.payload;
        // The install location has no field in the table, so this case is recognised by its name.
        // Renaming it in one place and not the other would run it with the normal location.
        if (c.name == "an install location with '..'") {
            spec.components[0].installLocation = "/Library/../outside";
        }
        const auto out = run({"-pkg", writePkg(spec).string(), "-target", "/"});
        EXPECT_EQ(out.exitCode, 1);
        // The general failure line goes to stdout, and the particular reason goes to stderr.
        EXPECT_TRUE(out.stdoutData.ends_with(
            "installer: The install failed. (The Installer encountered an error that caused the "
            "installation to fail. Contact the software manufacturer for assistance.)\n"))
            << out.stdoutData;
        EXPECT_NE(out.stderrData.find(c.reason), std::string::npos) << out.stderrData;
        EXPECT_TRUE(fs::is_empty(outside));
        EXPECT_FALSE(fs::exists(mac.root() / "evil"));
    }
}

TEST_F(InstallerStandin, ClearsSetUidAndSetGidBits) {
    PackageSpec spec;
    spec.title = "Fx";
    spec.components = {pluginComponent("com.maker.fx", vst3Folder, "Fx.vst3", "1.0")};
    // Folder and file lose the special bits and keep the rest: 02775 becomes 0775 and 06755
    // becomes 0755. The link comes last and nothing is written through it, so it is installed,
    // unlike the link in the test above that has a file beneath it.
    spec.components[0].payload = {
        {.name = "./Fx.vst3", .type = CpioType::directory, .mode = 02775},
        {.name = "./Fx.vst3/tool", .content = "#!/bin/sh\n", .mode = 06755},
        {.name = "./Fx.vst3/link", .content = "tool", .type = CpioType::symlink, .mode = 0777},
    };
    const auto out = run({"-pkg", writePkg(spec).string(), "-target", "/"});
    ASSERT_EQ(out.exitCode, 0) << out.stderrData;
    const fs::path bundle = mac.path(vst3Folder) / "Fx.vst3";
    EXPECT_EQ(modeOf(bundle), 0775);
    EXPECT_EQ(modeOf(bundle / "tool"), 0755);
    // The target is kept as the relative text from the payload and not resolved to a full path.
    EXPECT_EQ(fs::read_symlink(bundle / "link"), "tool");
}

TEST_F(InstallerStandin, InstallingNeedsRootButShowingDoesNot) {
    const fs::path pkg = writePkg(threeFormats());
    // The first three arguments are for setpriv, which switches user and group and drops the extra
    // groups; the rest is the tool and its own command line. Switching needs the privilege to
    // change user ids, so the test process itself must have it.
    const std::vector<std::string> setpriv = {
        "--reuid=65534", "--regid=65534", "--clear-groups", tool().string(),
        "-pkg",          pkg.string(),    "-target",        "/"};
    const auto install =
        Subprocess::run("/usr/bin/setpriv", setpriv, 60, Subprocess::defaultEnvironment());
    EXPECT_EQ(install.exitCode, 1);
    // This refusal is written to stdout, unlike the usage and package errors.
    EXPECT_EQ(install.stdoutData, "installer: Must be run as root to install this package.\n");
    EXPECT_FALSE(fs::exists(mac.path(auFolder)));

    // The same unprivileged call with the show option added at the end, so the option is the sole
    // difference between the two runs.
    std::vector<std::string> showArgs = setpriv;
    showArgs.push_back("-showChoiceChangesXML");
    const auto shown =
        Subprocess::run("/usr/bin/setpriv", showArgs, 60, Subprocess::defaultEnvironment());
    EXPECT_EQ(shown.exitCode, 0) << shown.stderrData;
    // Three choices with three attributes each.
    EXPECT_EQ(flatChanges(shown.stdoutData).size(), 9u);
}

TEST_F(InstallerStandin, RefusesBrokenPackages) {
    struct Case {
        std::string name;
        // Works on a new three-format spec in each round, so edits do not add up.
        std::function<void(PackageSpec&)> edit;
        std::string message;
    };
    // Goes from the container inwards: a wrong magic number, an unclosed root element in the
    // Distribution, an outline line without a matching choice, and a component location that
    // points out of the archive.
    const std::vector<Case> cases = {
        {"not a XAR", [](PackageSpec& s) { s.editXar = [](XarSpec& x) { x.magic = "PK\3\4"; }; },
         "the package path specified was invalid"},
        {"Distribution not XML",
         [](PackageSpec& s) { s.distributionXml = "<installer-gui-script>"; },
         "Distribution is not well-formed XML"},
        {"line naming no choice",
         [](PackageSpec& s) {
             // Turns off the generated outline, leaving the one added below with its reference to
             // x.
             s.writeOutline = false;
             s.distributionExtra = "<choices-outline><line choice=\"x\"/></choices-outline>";
         },
         "the choices-outline names an unknown choice 'x'"},
        {"location outside the archive",
         [](PackageSpec& s) {
             s.distributionExtra = "<pkg-ref id=\"com.maker.synth.au\">file:../Other.pkg</pkg-ref>";
             // The au choice still refers to com.maker.synth.au after the component has given up
             // that identifier, so the reference leads to the added pkg-ref and its location.
             s.components[0].identifier = "com.maker.other";
         },
         "unsupported location"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackageSpec spec = threeFormats();
        c.edit(spec);
        const auto out = show(writePkg(spec));
        EXPECT_EQ(out.exitCode, 1);
        EXPECT_EQ(out.stdoutData, "");
        // The message has to follow the common start directly, so unrelated text elsewhere on
        // stderr cannot satisfy the check.
        EXPECT_NE(out.stderrData.find("installer: Error - " + c.message), std::string::npos)
            << out.stderrData;
    }
}

// The signature binds the table of contents, and the table of contents binds every entry through
// its checksums: a package changed after signing is damaged, whatever its signature says.
TEST_F(InstallerStandin, RefusesAPackageChangedAfterSigning) {
    const fs::path pkg = mac.tmp() / "Synth.pkg";
    writeRewrittenPackage(pkg);
    const auto installed = run({"-pkg", pkg.string(), "-target", "/"});
    EXPECT_EQ(installed.exitCode, 1);
    // Compared in full, so the test also fixes which entry is found damaged.
    EXPECT_EQ(installed.stderrData,
              "installer: checksum of com.maker.synth.vst3.pkg/PackageInfo did not verify\n");
    EXPECT_NE(installed.stdoutData.find("installer: The install failed."), std::string::npos)
        << installed.stdoutData;
    // Neither this folder nor the plug-in folder may exist: the damage has to be found before
    // anything is installed.
    EXPECT_FALSE(fs::exists(mac.path("/Library/LaunchDaemons")));
    EXPECT_FALSE(fs::exists(mac.path(vst3Folder)));

    // One flipped bit in the Distribution or a payload, each read where the tool needs it.
    PackageSpec spec = threeFormats();
    // Keeps the Audio Unit component alone, so that "/Payload" picks out one entry.
    spec.components.resize(1);
    const XarSpec xar = packageXarSpec(spec);
    // Writes the package again before damaging it, so an earlier flip is gone and one entry is
    // wrong at a time. The index i is used for both the entry list and the written image, so both
    // must come from the same spec.
    const auto damage = [&](std::string_view path) {
        const XarImage image = writePackage(pkg, spec);
        for (std::size_t i = 0; i < xar.entries.size(); ++i) {
            const XarEntry& entry = xar.entries[i];
            if (entry.path.ends_with(path)) {
                // Rebuilds the bytes as they lie in the archive: the content itself for a stored
                // entry, its zlib form otherwise.
                const std::string stored = entry.encoding == XarEncoding::stored
                                               ? entry.content
                                               : zlibCompress(entry.content);
                std::string flipped = stored;
                // Changes the lowest bit of the middle byte. The length stays the same, so sizes
                // and offsets in the table of contents still fit and the checksum is what gives
                // the damage away.
                flipped[stored.size() / 2] ^= 1;
                overwriteEntryInPlace(pkg, image, i, stored, flipped);
            }
        }
    };
    // Showing the choices needs the Distribution, so this damage already stops the show option,
    // with the same message as for a path that is no package.
    damage("Distribution");
    const auto shown = show(pkg);
    EXPECT_EQ(shown.exitCode, 1);
    EXPECT_EQ(shown.stdoutData, "");
    EXPECT_EQ(shown.stderrData, "installer: Error - the package path specified was invalid: '" +
                                    pkg.string() + "'.\n");
    // The same package can still show its choices and fails when the install reaches the payload.
    damage("/Payload");
    EXPECT_EQ(show(pkg).exitCode, 0) << "showing the choices reads no payload";
    const auto damaged = run({"-pkg", pkg.string(), "-target", "/"});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_NE(damaged.stdoutData.find("installer: The install failed."), std::string::npos)
        << damaged.stdoutData;
    EXPECT_FALSE(fs::exists(mac.path(auFolder)));
}

TEST_F(InstallerStandin, HonoursItsFaultSettings) {
    const fs::path pkg = writePkg(threeFormats());
    // Both values replace a normal run: the exit code and the stderr text come out as given and no
    // list is printed.
    mac.setFaults("installer", R"({"exitCode": 3, "stderr": "disk on fire\n"})");
    auto out = show(pkg);
    EXPECT_EQ(out.exitCode, 3);
    EXPECT_EQ(out.stderrData, "disk on fire\n");
    EXPECT_EQ(out.stdoutData, "");

    mac.setFaults("installer", R"({"brokenPlist": true})");
    out = show(pkg);
    EXPECT_EQ(out.exitCode, 0);
    // The text still contains the start of a property list, as checked next, but cannot be parsed.
    // With exit code 0, a caller notices the problem only by reading the output.
    EXPECT_FALSE(parsePlist(out.stdoutData));
    EXPECT_NE(out.stdoutData.find("<plist"), std::string::npos);
    out = run({"-pkg", pkg.string(), "-target", "/"});
    EXPECT_EQ(out.exitCode, 0) << "a broken plist fault leaves installs alone";

    // A delayed run that ignores SIGTERM is still there after the signal and ends normally.
    mac.setFaults("installer", R"({"delayMs": 1500, "ignoreSigterm": true})");
    // Started by hand and not through run(), because the test needs the process id to send a
    // signal while the tool is running.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Keeps the list printed by the child out of the test's own output.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        const std::string path = tool().string();
        const std::string pkgText = pkg.string();
        ::execl(path.c_str(), path.c_str(), "-pkg", pkgText.c_str(), "-target", "/",
                "-showChoiceChangesXML", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The signal comes about 500 ms after the start and the look at the child about 200 ms later,
    // both well inside the 1500 ms delay. The first pause also gives the tool time to start and
    // set up its signal handling.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(child, SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child is still running.
    EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "ended by SIGTERM";
    // Waits for the end and collects the child, so no zombie is left behind.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Two shows, one install and the forked run; calls under a fault setting are recorded as well.
    EXPECT_EQ(mac.callCount("installer"), 4);
}

TEST_F(InstallerStandin, ReadsEveryEntryEncodingOfTheArchive) {
    // The reference uses the builder's own encodings; its output is what the re-encoded packages
    // have to reproduce.
    const auto expected = show(writePkg(threeFormats(), "Reference.pkg"));
    ASSERT_EQ(expected.exitCode, 0) << expected.stderrData;
    for (const XarEncoding encoding :
         {XarEncoding::gzip, XarEncoding::gzipFrame, XarEncoding::stored, XarEncoding::none}) {
        SCOPED_TRACE(static_cast<int>(encoding));
        PackageSpec spec = threeFormats();
        // Captures encoding by reference, so the package has to be written within the same round
        // of the loop.
        spec.editXar = [&](XarSpec& xar) {
            for (auto& entry : xar.entries) {
                if (entry.path != "Synth.vst3.pkg/Payload") {
                    entry.encoding = encoding;
                }
            }
        };
        const fs::path pkg = writePkg(spec);
        const auto out = show(pkg);
        EXPECT_EQ(out.exitCode, 0) << out.stderrData;
        // The encoding is a matter of storage, so the printed list must not differ by a single
        // byte.
        EXPECT_EQ(out.stdoutData, expected.stdoutData);
    }
    PackageSpec spec = threeFormats();
    // Names an encoding the tool does not know. It must say so and quote the name, not treat the
    // data as one of the known forms.
    spec.editXar = [](XarSpec& xar) { xar.entries[0].style = "application/x-bzip2"; };
    const auto out = show(writePkg(spec));
    EXPECT_EQ(out.exitCode, 1);
    EXPECT_NE(out.stderrData.find("unsupported encoding 'application/x-bzip2'"), std::string::npos)
        << out.stderrData;
}

TEST_F(InstallerStandin, NeverLoadsExternalEntities) {
    writeFile(mac.tmp() / "secret.txt", "SECRET");
    PackageSpec spec = threeFormats();
    // Fills in the generated text first, since the edits below need a Distribution to search in.
    spec.distributionXml = distributionXml(spec);
    const std::string doctype = "<!DOCTYPE installer-gui-script [<!ENTITY secret SYSTEM \"file://" +
                                (mac.tmp() / "secret.txt").string() + "\">]>\n";
    // A document type declaration has to stand before the root element, so it is inserted right in
    // front of it.
    spec.distributionXml->insert(spec.distributionXml->find("<installer-gui-script"), doctype);
    // The 20 characters are the length of "<title>Synth</title>": 7 for the opening tag, 5 for the
    // name and 8 for the closing tag. The title is used because an install prints it as the
    // package name, where an expanded entity would show up.
    spec.distributionXml->replace(spec.distributionXml->find("<title>Synth</title>"), 20,
                                  "<title>&secret;</title>");
    const fs::path pkg = writePkg(spec, "Entity.pkg");
    // The exit code is left open: refusing the package or installing it with another title both
    // pass, as long as the file's text appears in neither stream.
    const auto out = run({"-pkg", pkg.string(), "-target", "/"});
    EXPECT_EQ(out.stdoutData.find("SECRET"), std::string::npos) << out.stdoutData;
    EXPECT_EQ(out.stderrData.find("SECRET"), std::string::npos) << out.stderrData;
}

TEST_F(InstallerStandin, RefusesAFifoAsPackage) {
    const fs::path fifo = mac.tmp() / "Pipe.pkg";
    // Opening a pipe for reading normally blocks until a writer appears, and none does here, so
    // the tool has to recognise the file type without waiting on it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const auto out = show(fifo);
    EXPECT_EQ(out.exitCode, 1);
    EXPECT_NE(out.stderrData.find("the package path specified was invalid"), std::string::npos);
}

TEST_F(InstallerStandin, WithoutAnOutlineShowsNoChoicesAndInstallsEveryComponent) {
    PackageSpec spec = threeFormats();
    // The package still defines its three choices, but without an outline none of them is offered.
    spec.writeOutline = false;
    const fs::path pkg = writePkg(spec);
    const auto shown = show(pkg);
    ASSERT_EQ(shown.exitCode, 0) << shown.stderrData;
    // An empty array, which differs from the marker line for output that is not an array.
    EXPECT_EQ(flatChanges(shown.stdoutData), std::vector<std::string>{});
    // The change file asks to deselect vst. Without an outline that request has no effect, and the
    // VST2 bundle is expected with the other two.
    const auto out = run({"-pkg", pkg.string(), "-target", "/", "-applyChoiceChangesXML",
                          writeChanges({{"vst", false}}).string()});
    ASSERT_EQ(out.exitCode, 0) << out.stderrData;
    for (const char* bundle : {"Components/Synth.component", "VST3/Synth.vst3", "VST/Synth.vst"}) {
        EXPECT_TRUE(fs::exists(mac.path("/Library/Audio/Plug-Ins") / bundle)) << bundle;
    }
}

} // namespace

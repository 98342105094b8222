/*
 * Exercises the code that turns choice settings into a property list of changes, reads the
 * installer's answer back into a map from identifier to state, and decides from that map what is
 * selected. String helpers build small XML lists in the two shapes the parser accepts: a flat list
 * with one dictionary per attribute, and a tree with nested child items. The three states
 * selected, not selected and unknown run through all the steps, so a missing or contradictory
 * answer has to stay unknown until the final decision. The tests share no mutable data and can run
 * in any order.
 */
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/base/PropertyList.hpp"
#include "Vessik/inspection/InstallerChoices.hpp"

#include "tests/support/ProblemOf.hpp"

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <string>
#include <vector>

namespace {

namespace PackageInspector = vessik::PackageInspector;
using PackageInspector::ChoiceOwner;
using PackageInspector::ChoiceOwnerTable;
using PackageInspector::ChoiceState;
using PackageInspector::ChoiceStateMap;
using vessik::ChoiceSetting;
using vessik::PlugInFormat;

// Serves twice: as the exact header the writer must produce and as the start of the lists built
// for the parser. A changed byte here breaks the whole-text comparisons with the writer's output,
// even where a parser would not mind.
const std::string plistHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                              "<plist version=\"1.0\">\n";

// The body goes in without escaping, so a caller can place any XML, or deliberately malformed
// text, inside the plist element.
std::string xmlList(const std::string& body) {
    return plistHead + body + "\n</plist>\n";
}

// Builds one entry of the flat shape. The setting is a whole XML element rather than a plain
// value, so a test can choose its type as well, such as an integer 1 or a true element.
std::string change(const std::string& id, const std::string& attribute,
                   const std::string& setting) {
    return "<dict><key>choiceIdentifier</key><string>" + id +
           "</string><key>choiceAttribute</key><string>" + attribute +
           "</string><key>attributeSetting</key>" + setting + "</dict>";
}

// Builds one entry of the tree shape. An empty selected or children argument leaves the key out
// altogether, which is how a test produces a choice that does not say whether it is selected.
std::string treeItem(const std::string& id, const std::string& selected,
                     const std::string& children = "") {
    std::string item = "<dict><key>choiceIdentifier</key><string>" + id + "</string>";
    if (!selected.empty()) {
        item += "<key>choiceIsSelected</key>" + selected;
    }
    if (!children.empty()) {
        item += "<key>childItems</key>" + children;
    }
    return item + "</dict>";
}

TEST(ChoiceChangesPlist, SortsByIdentifierAndWritesOneDictionaryPerSetting) {
    // Given in reverse order, so that output in input order would fail.
    const std::vector<ChoiceSetting> settings = {{.id = "b", .selected = false},
                                                 {.id = "a", .selected = true}};
    // Compared as whole text: keys inside a dictionary come in alphabetical order, nesting is
    // indented with tabs, and the state is written as integer 1 or 0, not as a true or false
    // element.
    const std::string expected = plistHead + "<array>\n"
                                             "\t<dict>\n"
                                             "\t\t<key>attributeSetting</key>\n"
                                             "\t\t<integer>1</integer>\n"
                                             "\t\t<key>choiceAttribute</key>\n"
                                             "\t\t<string>selected</string>\n"
                                             "\t\t<key>choiceIdentifier</key>\n"
                                             "\t\t<string>a</string>\n"
                                             "\t</dict>\n"
                                             "\t<dict>\n"
                                             "\t\t<key>attributeSetting</key>\n"
                                             "\t\t<integer>0</integer>\n"
                                             "\t\t<key>choiceAttribute</key>\n"
                                             "\t\t<string>selected</string>\n"
                                             "\t\t<key>choiceIdentifier</key>\n"
                                             "\t\t<string>b</string>\n"
                                             "\t</dict>\n"
                                             "</array>\n"
                                             "</plist>\n";
    EXPECT_EQ(PackageInspector::choiceChangesPlist(settings), expected);
    EXPECT_EQ(settings.front().id, "b") << "the caller's list is not reordered";
}

// The third setting leaves selected out and relies on its default of false, so the two equal
// identifiers contradict each other and read back as unknown.
TEST(ChoiceChangesPlist, EqualIdentifiersKeepTheirOrderAndTextIsEscaped) {
    const std::string bytes = PackageInspector::choiceChangesPlist(
        {{.id = "z", .selected = true}, {.id = "x&<y", .selected = true}, {.id = "x&<y"}});
    const ChoiceStateMap states = PackageInspector::parseInstallerChoices(bytes);
    // Read back: the escaped identifier survives, and its two entries disagree.
    EXPECT_EQ(states,
              (ChoiceStateMap{{"x&<y", ChoiceState::unknown}, {"z", ChoiceState::selected}}));
    // Sorting gives x&<y with 1, x&<y with 0, then z with 1. The first 1 comes before the only 0
    // just when the two equal identifiers kept their input order; a sort that swapped them would
    // put the 0 first.
    EXPECT_LT(bytes.find("<integer>1</integer>"), bytes.find("<integer>0</integer>"));
}

TEST(ChoiceChangesPlist, EmptyListAndIdentifierForm) {
    // No settings still give a complete document, with the array written as one self-closing
    // element.
    EXPECT_EQ(PackageInspector::choiceChangesPlist({}), plistHead + "<array/>\n</plist>\n");
    // The short form takes bare identifiers and marks each one selected. They are passed as vst,
    // au and still equal the sorted pair, so this form sorts too.
    EXPECT_EQ(PackageInspector::choiceChangesForIDs({"vst", "au"}),
              PackageInspector::choiceChangesPlist(
                  {{.id = "au", .selected = true}, {.id = "vst", .selected = true}}));
}

TEST(ParseInstallerChoices, FindsTheListInsideOtherOutput) {
    // The same list is read three ways: with text around it, alone, and without the XML
    // declaration. All must give the same map, so surrounding output may not leak into the result.
    const std::string list =
        xmlList("<array>" + change("a", "selected", "<integer>1</integer>") + "</array>");
    const ChoiceStateMap expected = {{"a", ChoiceState::selected}};
    EXPECT_EQ(PackageInspector::parseInstallerChoices("installer: noise\n" + list + "trailing"),
              expected);
    EXPECT_EQ(PackageInspector::parseInstallerChoices(list), expected);
    // Neither marker: the whole output is the list.
    EXPECT_EQ(PackageInspector::parseInstallerChoices("<plist version=\"1.0\"><array>" +
                                                      change("a", "selected", "<true/>") +
                                                      "</array></plist>"),
              expected);
}

TEST(ParseInstallerChoices, RefusesWhatIsNoListOfDictionaries) {
    // One wrong element is enough to refuse a list: the fifth entry holds a valid change for a,
    // yet the integer after it rejects everything instead of returning a partial map. In the last
    // entry the array is never closed, so the text stays malformed once the stray tag is passed
    // over.
    const std::vector<std::string> outputs = {
        "",
        "installer: Error - the package path specified was invalid.",
        xmlList("<dict/>"),
        xmlList("<array><string>a</string></array>"),
        xmlList("<array>" + change("a", "selected", "<true/>") + "<integer>1</integer></array>"),
        // A closing tag before the start of the list is not its end.
        "</plist>" + xmlList("<array>"),
    };
    for (const std::string& output : outputs) {
        // Each kind of failure ends in the same message, because the reader of the message has the
        // same way out in each case.
        EXPECT_EQ(
            bramlet::test::problemOf([&] { PackageInspector::parseInstallerChoices(output); }),
            "Installer returned unreadable choices. Use Customize manually.")
            << output;
    }
}

// libplist's copying accessor aborts on a NUL inside a text; the reader must not.
TEST(ParseInstallerChoices, TextsWithANulInsideDoNotAbort) {
    using namespace std::string_literals;
    // The s suffix matters: it builds strings by length, while a plain literal converted to a
    // string would end at the first NUL and the test would no longer contain one.
    const std::string list =
        xmlList("<array>"s + change("a\0b"s, "selected", "<string>1\0</string>"s) +
                change("c", "selected\0"s, "<true/>") + "</array>");
    const ChoiceStateMap states = PackageInspector::parseInstallerChoices(list);
    // Only a is recorded. The attribute of c carries a trailing NUL, so it does not equal
    // "selected" and the entry is skipped. This stops the test on a wrong size, since begin() of
    // an empty map may not be dereferenced.
    ASSERT_EQ(states.size(), 1u);
    // Only the beginning is checked, which leaves open what becomes of the text from the NUL on.
    EXPECT_TRUE(states.begin()->first.starts_with("a"));
    // The setting is a 1 followed by a NUL, which is not the text "1" and so counts as neither
    // selected nor deselected.
    EXPECT_EQ(states.begin()->second, ChoiceState::unknown);
}

TEST(ParseInstallerChoices, FlatListRecordsOnlyTheSelectedAttribute) {
    // The zeros for visible and enabled must not count against a, or it would turn unknown. Of the
    // rest, b never mentions selected and is left out, c mentions it without a setting and becomes
    // unknown, and the entry with an empty identifier is dropped.
    const std::string list = xmlList("<array>" + change("a", "visible", "<integer>0</integer>") +
                                     change("a", "enabled", "<integer>0</integer>") +
                                     change("a", "selected", "<integer>1</integer>") +
                                     change("b", "enabled", "<integer>1</integer>") +
                                     "<dict><key>choiceIdentifier</key><string>c</string>"
                                     "<key>choiceAttribute</key><string>selected</string></dict>" +
                                     change("", "selected", "<integer>1</integer>") + "</array>");
    EXPECT_EQ(PackageInspector::parseInstallerChoices(list),
              (ChoiceStateMap{{"a", ChoiceState::selected}, {"c", ChoiceState::unknown}}));
}

TEST(ParseInstallerChoices, TreeIsReadDepthFirstAndDisagreementsBecomeUnknown) {
    // These children appear again at the top level with other values: twice agrees there (true and
    // integer 1 mean the same), while mixed is false here and true there.
    const std::string children = "<array>" + treeItem("child", "<integer>1</integer>") +
                                 treeItem("twice", "<true/>") + treeItem("mixed", "<false/>") +
                                 "</array>";
    const std::string list = xmlList(
        "<array>"
        // No identifier: records nothing, yet its children count.
        "<dict><key>choiceIsSelected</key><true/><key>childItems</key>" +
        children + "</dict>" + treeItem("twice", "<integer>1</integer>") +
        treeItem("mixed", "<true/>") + treeItem("known", "<true/>") + treeItem("known", "") +
        // childItems of another kind are ignored.
        treeItem("odd", "<false/>", "<array><string>x</string></array>") + "</array>");
    // An identifier met twice keeps its state only if both readings agree. For known the first
    // reading is selected and the second has no value, which already makes it unknown; a missing
    // value is not skipped in favour of the other.
    EXPECT_EQ(PackageInspector::parseInstallerChoices(list),
              (ChoiceStateMap{{"child", ChoiceState::selected},
                              {"known", ChoiceState::unknown},
                              {"mixed", ChoiceState::unknown},
                              {"odd", ChoiceState::notSelected},
                              {"twice", ChoiceState::selected}}));
}

TEST(PlistBool, ReadsBooleansNumbersAndTexts) {
    struct Case {
        std::string value;
        ChoiceState state;
    };
    // Numbers count only when they are exactly 0 or 1, so 2, -1 and 2.5 are unknown rather than
    // true. Texts must match one of the listed spellings exactly: "True" and "true" pass, "TRUE"
    // and "yes" do not. Dates, data and containers give unknown instead of an error.
    const std::vector<Case> cases = {
        {"<true/>", ChoiceState::selected},
        {"<false/>", ChoiceState::notSelected},
        {"<integer>1</integer>", ChoiceState::selected},
        {"<integer>0</integer>", ChoiceState::notSelected},
        {"<integer>2</integer>", ChoiceState::unknown},
        {"<integer>-1</integer>", ChoiceState::unknown},
        {"<real>1.0</real>", ChoiceState::selected},
        {"<real>0.0</real>", ChoiceState::notSelected},
        {"<real>2.5</real>", ChoiceState::unknown},
        {"<string>1</string>", ChoiceState::selected},
        {"<string>True</string>", ChoiceState::selected},
        {"<string>true</string>", ChoiceState::selected},
        {"<string>0</string>", ChoiceState::notSelected},
        {"<string>False</string>", ChoiceState::notSelected},
        {"<string>false</string>", ChoiceState::notSelected},
        {"<string>TRUE</string>", ChoiceState::unknown},
        {"<string>yes</string>", ChoiceState::unknown},
        {"<string></string>", ChoiceState::unknown},
        {"<date>2024-01-01T00:00:00Z</date>", ChoiceState::unknown},
        {"<data>MQ==</data>", ChoiceState::unknown},
        {"<array/>", ChoiceState::unknown},
    };
    for (const Case& c : cases) {
        // The value sits in a dictionary so it can be fetched by key. The node returned by
        // libplist still belongs to the tree, so the tree has to outlive the check.
        vessik::PropertyList::Tree tree =
            vessik::PropertyList::parse(xmlList("<dict><key>v</key>" + c.value + "</dict>"));
        ASSERT_TRUE(tree) << c.value;
        EXPECT_EQ(PackageInspector::plistBool(plist_dict_get_item(tree.get(), "v")), c.state)
            << c.value;
    }
    // A lookup of an absent key yields a null node, so a missing value needs no separate test by
    // the caller.
    EXPECT_EQ(PackageInspector::plistBool(nullptr), ChoiceState::unknown);
}

TEST(ConfirmChoiceRequests, FailsOnTheFirstSettingNotConfirmed) {
    const ChoiceStateMap states = {{"on", ChoiceState::selected},
                                   {"off", ChoiceState::notSelected},
                                   {"vague", ChoiceState::unknown}};
    struct Case {
        std::vector<ChoiceSetting> settings;
        std::string message; // empty: confirmed
    };
    // Requests are checked in list order and the first failure is reported: in the third case on
    // is confirmed, off fails, and gone is never named. An unknown state or an absent identifier
    // confirms nothing, not even a request to deselect. The verb in the message follows the
    // request, not the state found.
    const std::vector<Case> cases = {
        {{}, ""},
        {{{.id = "on", .selected = true}, {.id = "off", .selected = false}}, ""},
        {{{.id = "on", .selected = true}, {.id = "off", .selected = true}, {.id = "gone"}},
         "Installer could not confirm the request to select off. Use Customize manually."},
        {{{.id = "on", .selected = false}},
         "Installer could not confirm the request to deselect on. Use Customize manually."},
        {{{.id = "vague", .selected = true}},
         "Installer could not confirm the request to select vague. Use Customize manually."},
        {{{.id = "gone", .selected = false}},
         "Installer could not confirm the request to deselect gone. Use Customize manually."},
    };
    for (const Case& c : cases) {
        // No problem becomes an empty text, which lets confirmed and failed cases share one table.
        EXPECT_EQ(bramlet::test::problemIfAny([&] {
                      PackageInspector::confirmChoiceRequests(states, c.settings);
                  }).value_or(""),
                  c.message);
    }
    EXPECT_THROW(PackageInspector::confirmChoiceRequests({}, {{.id = "a", .selected = true}}),
                 vessik::PluginProblem);
}

TEST(ChoiceSelectionState, FollowsTheOwnersOfTheComponent) {
    // Maps a component to the choices that install it. A component with an empty owner list
    // (com.none) is a different case from one that is not in the table (com.missing), and the two
    // get different answers below.
    const ChoiceOwnerTable owners = {
        {"com.one", {{.id = "one", .title = "One", .refCount = 1}}},
        {"com.split", {{.id = "off", .refCount = 1}, {.id = "vague", .refCount = 1}}},
        {"com.either", {{.id = "off", .refCount = 1}, {.id = "on", .refCount = 1}}},
        {"com.off", {{.id = "off", .refCount = 1}, {.id = "off", .refCount = 1}}},
        {"com.none", {}},
    };
    const ChoiceStateMap states = {{"on", ChoiceState::selected},
                                   {"off", ChoiceState::notSelected},
                                   {"vague", ChoiceState::unknown}};
    struct Case {
        std::string component;
        bool definesChoices;
        std::optional<ChoiceStateMap> states;
        ChoiceState expected;
    };
    // A package without choices installs everything, so the state is selected whatever else is
    // given. Otherwise one selected owner is enough (com.either), and all owners must be
    // deselected for notSelected (com.off). In com.split one owner is off and the other unknown;
    // the unknown one could still be selected, so the result stays unknown.
    const std::vector<Case> cases = {
        {"com.one", false, std::nullopt, ChoiceState::selected},
        {"com.missing", false, states, ChoiceState::selected},
        {"com.one", true, std::nullopt, ChoiceState::unknown},
        {"com.missing", true, states, ChoiceState::unknown},
        {"com.one", true, states, ChoiceState::unknown}, // "one" is not in the answer
        {"com.one", true, ChoiceStateMap{}, ChoiceState::unknown},
        {"com.split", true, states, ChoiceState::unknown},
        {"com.either", true, states, ChoiceState::selected},
        {"com.off", true, states, ChoiceState::notSelected},
        {"com.none", true, states, ChoiceState::notSelected},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            PackageInspector::choiceSelectionState(c.component, c.definesChoices, c.states, owners),
            c.expected)
            << c.component << " " << c.definesChoices;
    }
    // With an empty table no component has known owners, which is again unknown rather than not
    // selected.
    EXPECT_EQ(PackageInspector::choiceSelectionState("com.one", true, states, {}),
              ChoiceState::unknown);
}

TEST(FormatsMentioned, NamesOnlyWholeWordFormats) {
    using Formats = std::set<PlugInFormat>;
    struct Case {
        std::string title;
        Formats formats;
    };
    // Matching ignores case and accepts a space or hyphen before the version digit. VST without a
    // number means VST 2, but the VST inside VST3 must not add it: only "VST and VST3" yields
    // both. Names that merely contain a format, such as Sauna or VSTi, yield nothing.
    const std::vector<Case> cases = {
        {"Audio Units", {PlugInFormat::au}},
        {"AudioUnit plug-in", {PlugInFormat::au}},
        {"AUv3", {PlugInFormat::au}},
        {"VST 3", {PlugInFormat::vst3}},
        {"vst-3", {PlugInFormat::vst3}},
        {"VST2.4", {PlugInFormat::vst2}},
        {"VST", {PlugInFormat::vst2}},
        {"AAX", {PlugInFormat::aax}},
        {"CLAP", {PlugInFormat::clap}},
        {"Synth Audio Units and VST3", {PlugInFormat::au, PlugInFormat::vst3}},
        {"VST and VST3", {PlugInFormat::vst2, PlugInFormat::vst3}},
        {"", {}},
        {"Documentation", {}},
        {"VST3x", {}},
        {"VSTi", {}},
        {"clapper", {}},
        {"Sauna", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PackageInspector::formatsMentioned(c.title), c.formats) << c.title;
    }
}

} // namespace

// The mv stand-in: moves as the BSD tool makes them, its error texts, and the Mac-root boundary.
#include "tests/support/StandinTesting.hpp"

#include <gtest/gtest.h>

namespace {

using namespace bramlet::test;
namespace fs = std::filesystem;

constexpr std::string_view mvPath = "/bin/mv";
// Expected with status 64, alone for a wrong set of operands and after the "illegal option" line
// for an unknown flag.
const std::string usage = "usage: mv [-f | -i | -n] [-hv] source target\n"
                          "       mv [-f | -i | -n] [-v] source ... directory\n";

// Every case starts from: Library/a (file "a"), Library/b (file "b"), Library/one/Synth.vst3/
// (a bundle folder), Library/two/ (empty folder), Library/full/one/x (a folder with content).
void layOut(const MacRoot& mac) {
    // Content equals the file's name, so a test can tell which file landed: after moving a onto b,
    // b must read "a".
    makeFile(mac.path("/Library/a"), 0644, 0, 0, "a");
    makeFile(mac.path("/Library/b"), 0644, 0, 0, "b");
    makeFile(mac.path("/Library/one/Synth.vst3/Contents/Info.plist"), 0644, 0, 0, "plist");
    makeFolder(mac.path("/Library/two"), 0755, 0, 0);
    // Makes full/one a folder with content, so moving one into full collides with it.
    makeFile(mac.path("/Library/full/one/x"), 0644, 0, 0, "x");
}

struct MoveCase {
    std::string label;
    std::vector<std::string> args; // inside {root}/Library
    std::vector<std::string> gone;
    // Because "" stands for a folder, a case cannot expect an empty file here.
    std::vector<std::pair<std::string, std::string>> present; // path and content ("" folder)
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// MoveCase; failures then show the label instead of raw bytes.
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.label;
}

class MvMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MvMoves, MoveAsTheBsdToolDoes) {
    MacRoot mac;
    layOut(mac);
    std::vector<std::string> args;
    for (const auto& arg : GetParam().args) {
        // Plain joining keeps a trailing slash, which the "two/" case depends on.
        args.push_back("{root}/Library/" + arg);
    }
    const auto run = runStandin(mac, mvPath, args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "");
    for (const auto& gone : GetParam().gone) {
        // symlink_status does not follow links, so even a dangling link left at the source counts
        // as still there.
        EXPECT_FALSE(fs::exists(fs::symlink_status(mac.path("/Library/" + gone)))) << gone;
    }
    for (const auto& [path, content] : GetParam().present) {
        const fs::path full = mac.path("/Library/" + path);
        if (content.empty()) {
            EXPECT_TRUE(fs::is_directory(full)) << path;
        } else {
            EXPECT_EQ(readFile(full), content) << path;
        }
    }
}

// An existing folder as target receives the source under its own name: one moved to two/ becomes
// two/one. A target that does not exist becomes the new name itself, as in two/Synth.vst3.
INSTANTIATE_TEST_SUITE_P(
    Moves, MvMoves,
    ::testing::Values(
        MoveCase{"Rename", {"a", "c"}, {"a"}, {{"c", "a"}}},
        MoveCase{"ReplaceAFile", {"a", "b"}, {"a"}, {{"b", "a"}}},
        MoveCase{"FolderAcrossFolders",
                 {"one/Synth.vst3", "two/Synth.vst3"},
                 {"one/Synth.vst3"},
                 {{"two/Synth.vst3/Contents/Info.plist", "plist"}}},
        MoveCase{"IntoAnExistingFolder",
                 {"one/Synth.vst3", "two"},
                 {"one/Synth.vst3"},
                 {{"two/Synth.vst3/Contents/Info.plist", "plist"}}},
        MoveCase{
            "SeveralIntoAFolder", {"a", "b", "two"}, {"a", "b"}, {{"two/a", "a"}, {"two/b", "b"}}},
        MoveCase{"FolderOntoEmptyFolderInsideTarget", {"one", "two/"}, {"one"}, {{"two/one", ""}}}),
    CaseLabel());

// Arguments are passed as complete words, unlike in MoveCase, since these cases also need options
// and paths outside the Mac root.
struct RefusalCase {
    std::string label;
    std::vector<std::string> args;
    int status;
    std::string err; // "{root}" and "{outside}" as in withRoot
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.label;
}

class MvRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(MvRefusals, FailWithTheRealToolsTextAndMoveNothing) {
    MacRoot mac;
    layOut(mac);
    OutsideFolder outside(mac);
    // Gives the cases a path that starts inside the Mac root but leads out of it.
    makeLink(mac.path("/Library/escape"), outside.path());
    const auto run = runStandin(mac, mvPath, GetParam().args);
    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_EQ(run.err, withRoot(GetParam().err, mac));
    EXPECT_EQ(readFile(mac.path("/Library/a")), "a");
    EXPECT_TRUE(fs::is_directory(mac.path("/Library/one/Synth.vst3")));
    EXPECT_TRUE(fs::is_empty(mac.path("/Library/two")));
    // Catches a move that went through the link in spite of the reported error.
    EXPECT_TRUE(fs::is_empty(outside.path()));
}

// Messages name the final target: moving one to full reports full/one, and moving a to the linked
// folder reports escape/a. The last case uses a source that is both missing and outside, and
// expects the boundary message, so that check has to come before the look for the file. A real but
// unsimulated option such as -f gets status 1, an unknown one 64 with the usage text.
INSTANTIATE_TEST_SUITE_P(
    Forms, MvRefusals,
    ::testing::Values(
        RefusalCase{"MissingSource",
                    {"{root}/Library/missing", "{root}/Library/c"},
                    1,
                    "mv: rename {root}/Library/missing to {root}/Library/c: No such file or "
                    "directory\n"},
        RefusalCase{"MissingTargetFolder",
                    {"{root}/Library/a", "{root}/Library/nope/a"},
                    1,
                    "mv: rename {root}/Library/a to {root}/Library/nope/a: No such file or "
                    "directory\n"},
        RefusalCase{"FolderOntoFolderWithContent",
                    {"{root}/Library/one", "{root}/Library/full"},
                    1,
                    "mv: rename {root}/Library/one to {root}/Library/full/one: Directory not "
                    "empty\n"},
        RefusalCase{"FolderOntoFile",
                    {"{root}/Library/one", "{root}/Library/a"},
                    1,
                    "mv: rename {root}/Library/one to {root}/Library/a: Not a directory\n"},
        RefusalCase{"OneOperand", {"{root}/Library/a"}, 64, usage},
        RefusalCase{"SeveralOntoAFile",
                    {"{root}/Library/a", "{root}/Library/b", "{root}/Library/c"},
                    64,
                    usage},
        RefusalCase{"IllegalOption",
                    {"-Q", "{root}/Library/a", "{root}/Library/c"},
                    64,
                    "mv: illegal option -- Q\n" + usage},
        RefusalCase{"UnsimulatedOption",
                    {"-f", "{root}/Library/a", "{root}/Library/c"},
                    1,
                    "mv: the stand-in does not simulate option -f\n"},
        RefusalCase{"TargetOutsideTheMacRoot",
                    {"{root}/Library/a", "{outside}/a"},
                    1,
                    "mv: {outside}/a: outside the simulated Mac {root}\n"},
        RefusalCase{"TargetThroughALinkOutside",
                    {"{root}/Library/a", "{root}/Library/escape/a"},
                    1,
                    "mv: {root}/Library/escape/a: outside the simulated Mac {root}\n"},
        RefusalCase{"IntoALinkedFolderOutside",
                    {"{root}/Library/a", "{root}/Library/escape"},
                    1,
                    "mv: {root}/Library/escape/a: outside the simulated Mac {root}\n"},
        RefusalCase{"SourceOutsideTheMacRoot",
                    {"{outside}/missing", "{root}/Library/c"},
                    1,
                    "mv: {outside}/missing: outside the simulated Mac {root}\n"}),
    CaseLabel());

} // namespace

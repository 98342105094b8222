// The chown stand-in: the runner's "-R root:wheel" form, the wheel group, kept set-id bits, and
// the real tool's refusals.
#include "tests/support/StandinTesting.hpp"

#include <gtest/gtest.h>

namespace {

using namespace bramlet::test;
namespace fs = std::filesystem;

constexpr std::string_view chownPath = "/usr/sbin/chown";
// Compared exactly, including the seven spaces that align the second line under the first.
const std::string usage = "usage: chown [-fhnvx] [-R [-H | -L | -P]] owner[:group] file ...\n"
                          "       chown [-fhnvx] [-R [-H | -L | -P]] :group file ...\n";

// Files and links start out owned by nobodyId, so an owner of 0 afterwards shows that the walk
// reached an entry, and nobodyId shows that it left the entry alone.
TEST(ChownStandin, GivesATreeToRootWheelKeepingSetIdBitsAndLeavingLinksAlone) {
    MacRoot mac;
    const fs::path bundle = mac.path("/Library/Audio/Plug-Ins/VST3/.copy/Synth.vst3");
    const fs::path outside = mac.path("/Users/tester/outside");
    makeFolder(bundle, 0755);
    makeFile(bundle / "Contents/MacOS/Synth", 04755);
    makeFile(bundle / "Contents/Helpers/agent", 02755);
    makeFile(bundle / "Contents/Info.plist", 0644);
    makeFile(outside / "target", 0644);
    makeLink(bundle / "Contents/Resources/file-link", outside / "target");
    makeLink(bundle / "Contents/folder-link", outside);
    // The files above are made first, so their parent folders already exist by now. Passing them
    // through makeFolder gives them a definite mode of 0755 instead of whatever their creation
    // left.
    for (const char* rel : {"Contents", "Contents/MacOS", "Contents/Helpers"}) {
        makeFolder(bundle / rel, 0755);
    }

    const auto run = runStandin(mac, chownPath, {"-R", "root:wheel", bundle.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    // The empty entry stands for the bundle itself: appending an empty path only adds a trailing
    // separator, so the operand of -R is checked along with what lies below it.
    for (const char* rel : {"", "Contents", "Contents/MacOS", "Contents/MacOS/Synth",
                            "Contents/Helpers/agent", "Contents/Info.plist"}) {
        const auto st = statOf(bundle / rel);
        EXPECT_EQ(st.st_uid, 0u) << rel;
        EXPECT_EQ(st.st_gid, 0u) << rel;
    }
    EXPECT_EQ(modeOf(bundle / "Contents/MacOS/Synth"), 04755u);
    EXPECT_EQ(modeOf(bundle / "Contents/Helpers/agent"), 02755u);
    // Links are neither followed nor changed.
    EXPECT_EQ(statOf(bundle / "Contents/Resources/file-link").st_uid, nobodyId);
    // The folder behind this link belongs to uid 0, so the check also relies on statOf reading the
    // link itself: following it would give 0 instead of nobodyId.
    EXPECT_EQ(statOf(bundle / "Contents/folder-link").st_uid, nobodyId);
    EXPECT_EQ(statOf(outside).st_uid, 0u); // made by the fixture as root
    // This file tells whether the walk entered folder-link or changed what file-link points to.
    // The folder around it cannot tell, as it belongs to uid 0 from the start.
    EXPECT_EQ(statOf(outside / "target").st_uid, nobodyId);
}

// With -R a link given as the operand is passed over without an error: the status is 0, and
// neither the link nor its target changes owner.
TEST(ChownStandin, AnOperandThatIsALinkIsNotFollowedWithR) {
    MacRoot mac;
    makeFile(mac.path("/Users/tester/target"), 0644);
    makeLink(mac.path("/Library/link"), mac.path("/Users/tester/target"));
    const auto run = runStandin(mac, chownPath, {"-R", "root:wheel", "{root}/Library/link"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(statOf(mac.path("/Users/tester/target")).st_uid, nobodyId);
    EXPECT_EQ(statOf(mac.path("/Library/link")).st_uid, nobodyId);
}

// The expected ids after one run on a file that starts with nobodyId as both owner and group. A
// row that expects nobodyId therefore says that this half must stay untouched.
struct OwnerCase {
    std::string label;
    std::string owner;
    unsigned uid;
    unsigned gid;
};

void PrintTo(const OwnerCase& c, std::ostream* os) {
    *os << c.label;
}

class ChownOwnerForms : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(ChownOwnerForms, SetTheNamedOwnerAndGroup) {
    MacRoot mac;
    makeFile(mac.path("/Library/file"), 0644);
    const auto run = runStandin(mac, chownPath, {GetParam().owner, "{root}/Library/file"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto st = statOf(mac.path("/Library/file"));
    EXPECT_EQ(st.st_uid, GetParam().uid);
    EXPECT_EQ(st.st_gid, GetParam().gid);
}

// "root" and "root:" both leave the group alone, so an empty group after the colon is neither an
// error nor a request for another group. ":wheel" changes the group only, and "0:0" shows that
// numbers are accepted in place of names.
INSTANTIATE_TEST_SUITE_P(Forms, ChownOwnerForms,
                         ::testing::Values(OwnerCase{"RootWheel", "root:wheel", 0, 0},
                                           OwnerCase{"OwnerOnly", "root", 0, nobodyId},
                                           OwnerCase{"GroupOnly", ":wheel", nobodyId, 0},
                                           OwnerCase{"Numeric", "0:0", 0, 0},
                                           OwnerCase{"EmptyGroup", "root:", 0, nobodyId}),
                         CaseLabel());

// Like the rows above, but for command lines that must fail. The placeholders may appear in args
// as well as in err, and the test expands both.
struct RefusalCase {
    std::string label;
    std::vector<std::string> args;
    int status;
    std::string err; // "{root}" and "{outside}" as in withRoot
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.label;
}

class ChownRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ChownRefusals, FailWithTheRealToolsTextAndChangeNothing) {
    MacRoot mac;
    // The set-id bit makes an unwanted chown easier to notice: besides the owner, the mode is
    // compared with 04755 after the refusal.
    makeFile(mac.path("/Library/file"), 04755);
    OutsideFolder outside(mac);
    makeFile(outside.path() / "file", 0644);
    makeLink(mac.path("/Library/escape"), outside.path());
    // GetParam() returns a const reference to the shared row, so the expanded arguments go into a
    // fresh vector, in the same order.
    std::vector<std::string> args;
    for (const auto& arg : GetParam().args) {
        args.push_back(withRoot(arg, mac));
    }
    const auto run = runStandin(mac, chownPath, args);
    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_EQ(run.err, withRoot(GetParam().err, mac));
    // In OneOperandOutside this file is a valid first operand followed by one outside the root. It
    // must keep its owner, so no change may happen until every operand has passed its check.
    EXPECT_EQ(statOf(mac.path("/Library/file")).st_uid, nobodyId);
    EXPECT_EQ(modeOf(mac.path("/Library/file")), 04755u);
    EXPECT_EQ(statOf(outside.path()).st_uid, nobodyId);
    EXPECT_EQ(statOf(outside.path() / "file").st_uid, nobodyId);
}

// In "-RL" the letters are read one by one: R is accepted and only L is reported. An unknown user
// or group is named alone, without the other half of the operand. The path escape/x does not exist
// in the outside folder, yet the answer is about the root and not "No such file or directory", so
// the place of an operand is judged before its existence.
INSTANTIATE_TEST_SUITE_P(
    Forms, ChownRefusals,
    ::testing::Values(RefusalCase{"MissingOwner", {"-R"}, 1, usage},
                      RefusalCase{"MissingFile", {"-R", "root:wheel"}, 1, usage},
                      RefusalCase{"IllegalOption",
                                  {"-Q", "root:wheel", "{root}/Library/file"},
                                  1,
                                  "chown: illegal option -- Q\n" + usage},
                      RefusalCase{"UnsimulatedOption",
                                  {"-RL", "root:wheel", "{root}/Library/file"},
                                  1,
                                  "chown: the stand-in does not simulate option -L\n"},
                      RefusalCase{"UnknownUser",
                                  {"nosuchuser:wheel", "{root}/Library/file"},
                                  1,
                                  "chown: nosuchuser: illegal user name\n"},
                      RefusalCase{"UnknownGroup",
                                  {"root:nosuchgroup", "{root}/Library/file"},
                                  1,
                                  "chown: nosuchgroup: illegal group name\n"},
                      RefusalCase{"NoSuchFile",
                                  {"-R", "root:wheel", "{root}/Library/missing"},
                                  1,
                                  "chown: {root}/Library/missing: No such file or directory\n"},
                      RefusalCase{"OutsideTheMacRoot",
                                  {"-R", "root:wheel", "{outside}/file"},
                                  1,
                                  "chown: {outside}/file: outside the simulated Mac {root}\n"},
                      RefusalCase{
                          "ThroughALinkOutside",
                          {"root:wheel", "{root}/Library/escape/x"},
                          1,
                          "chown: {root}/Library/escape/x: outside the simulated Mac {root}\n"},
                      RefusalCase{"OneOperandOutside",
                                  {"root:wheel", "{root}/Library/file", "{outside}/file"},
                                  1,
                                  "chown: {outside}/file: outside the simulated Mac {root}\n"}),
    CaseLabel());

} // namespace

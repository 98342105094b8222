// The chmod stand-in: the BSD mode grammar (octal and symbolic, the runner's
// "u+rwX,go+rX,go-w" and "u-s,g-s"), the physical -R walk and the real tool's refusals.
#include "tests/support/StandinTesting.hpp"

#include <gtest/gtest.h>

namespace {

using namespace bramlet::test;
namespace fs = std::filesystem;

constexpr std::string_view chmodPath = "/bin/chmod";
// The refusal cases compare standard error with this text byte for byte, so the tab, the spacing
// and both newlines count. An illegal option prints its own line first and then the whole of this
// text.
const std::string usage =
    "usage:\tchmod [-fhv] [-R [-H | -L | -P]] [-a | +a | =a  [i][# [ n]]] mode|entry file ...\n"
    "\tchmod [-fhv] [-R [-H | -L | -P]] [-E | -C | -N | -i | -I] file ...\n";

// One row of the mode table: a file or folder is made with before, mode is applied, and after is
// the exact result. Both values hold permission, set-id and sticky bits in octal, so a row must
// keep the leading 0 in its literals.
struct ModeCase {
    std::string label;
    bool folder;
    mode_t before;
    std::string mode;
    mode_t after;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label when a case
// fails, where it would otherwise dump the raw bytes of the struct.
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.label;
}

class ChmodModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ChmodModes, ChangeTheModeAsTheBsdToolDoes) {
    MacRoot mac;
    ::umask(022); // modes without "who" leave the umask's bits alone
    // The umask is state of the whole process and stays at 022 after this test. The rows without
    // "who" depend on it: "+xw" asks for 0333, the umask takes away 022, and the remaining 0311
    // turns 0600 into 0711.
    const fs::path path = mac.path("/Library/item");
    const auto& c = GetParam();
    c.folder ? makeFolder(path, c.before) : makeFile(path, c.before);
    const auto run = runStandin(mac, chmodPath, {c.mode, path.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // std::oct affects only the streamed value, so a failure shows the actual mode in octal beside
    // GoogleTest's own decimal numbers.
    EXPECT_EQ(modeOf(path), c.after) << std::oct << modeOf(path);
}

// Clauses apply from left to right. For "u+rwX,go+rX,go-w" on a plain 0600 file, X adds nothing
// because no execute bit is set, so go+r gives 0644; on 0700 the owner's execute bit lets X add
// 0011, which gives 0755. A folder gets X in either case. In "u+x-w" both operations belong to u:
// 0644 becomes 0744, then 0544. A copy such as "o=g" takes the current bits of the group, so 0750
// becomes 0755. Labels must stay unique, since GoogleTest refuses duplicate test names.
INSTANTIATE_TEST_SUITE_P(
    Modes, ChmodModes,
    ::testing::Values(
        ModeCase{"RunnerFormOnPlainFile", false, 0600, "u+rwX,go+rX,go-w", 0644},
        ModeCase{"RunnerFormOnProgram", false, 0700, "u+rwX,go+rX,go-w", 0755},
        ModeCase{"RunnerFormOnFolder", true, 0700, "u+rwX,go+rX,go-w", 0755},
        ModeCase{"RunnerFormTakesWriteFromOthers", false, 0777, "u+rwX,go+rX,go-w", 0755},
        ModeCase{"RunnerFormWithSetIdRemoval", false, 06755, "u+rwX,go+rX,go-w,u-s,g-s", 0755},
        ModeCase{"SetIdRemovalAlone", false, 04711, "u-s,g-s", 0711},
        ModeCase{"SetUid", false, 0755, "u+s", 04755},
        ModeCase{"SetIdIgnoredForOthers", false, 0755, "o+s", 0755},
        ModeCase{"SeveralOperationsInOneClause", false, 0644, "u+x-w", 0544},
        ModeCase{"CopyFromOwner", false, 0700, "g=u", 0770},
        ModeCase{"CopyFromGroup", false, 0750, "o=g", 0755},
        ModeCase{"EqualsWithoutWhoKeepsUmaskBits", false, 0644, "=r", 0444},
        ModeCase{"PlusWithoutWhoKeepsUmaskBits", false, 0600, "+xw", 0711},
        ModeCase{"AllLoseRead", false, 0644, "a-r", 0200},
        ModeCase{"ConditionalExecuteOnPlainFile", false, 0644, "u+X", 0644},
        ModeCase{"ConditionalExecuteOnProgram", false, 0744, "go+X", 0755},
        ModeCase{"StickyFolder", true, 0755, "+t", 01755},
        ModeCase{"Octal", false, 0600, "755", 0755},
        ModeCase{"OctalSetUid", false, 0600, "4755", 04755},
        ModeCase{"OctalClearsSetUid", false, 04755, "0755", 0755},
        ModeCase{"OctalZero", false, 0644, "0", 0}),
    CaseLabel());

TEST(ChmodStandin, RecursiveChangeWalksThePhysicalTreeAndLeavesLinkTargetsAlone) {
    MacRoot mac;
    const fs::path bundle = mac.path("/Library/Audio/Plug-Ins/VST3/.copy/Synth.vst3");
    makeFolder(bundle, 0700);
    makeFolder(bundle / "Contents", 0700);
    makeFolder(bundle / "Contents/MacOS", 0700);
    // The set-id bit has to go while the others are widened: 04700 becomes 04755 through go+rX,
    // and u-s then leaves 0755.
    makeFile(bundle / "Contents/MacOS/Synth", 04700);
    makeFile(bundle / "Contents/Info.plist", 0600);
    makeFile(mac.path("/Users/tester/target"), 0600);
    makeFolder(mac.path("/Users/tester/folder"), 0700);
    // Both link targets lie outside the bundle and start with modes the clauses would change, 0600
    // to 0644 and 0700 to 0755. A walk that followed either link would therefore show up in the
    // last two checks.
    makeLink(bundle / "Contents/file-link", mac.path("/Users/tester/target"));
    makeLink(bundle / "Contents/folder-link", mac.path("/Users/tester/folder"));

    const auto run =
        runStandin(mac, chmodPath, {"-R", "u+rwX,go+rX,go-w,u-s,g-s", bundle.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(modeOf(bundle), 0755u);
    EXPECT_EQ(modeOf(bundle / "Contents"), 0755u);
    EXPECT_EQ(modeOf(bundle / "Contents/MacOS"), 0755u);
    EXPECT_EQ(modeOf(bundle / "Contents/MacOS/Synth"), 0755u);
    EXPECT_EQ(modeOf(bundle / "Contents/Info.plist"), 0644u);
    EXPECT_EQ(modeOf(mac.path("/Users/tester/target")), 0600u);
    EXPECT_EQ(modeOf(mac.path("/Users/tester/folder")), 0700u);
}

TEST(ChmodStandin, AnOperandThatIsALinkIsFollowedOnlyWithoutR) {
    MacRoot mac;
    makeFile(mac.path("/Library/target"), 0600);
    makeLink(mac.path("/Library/link"), mac.path("/Library/target"));
    // The run with -R has to come first. It succeeds but leaves the target at 0600, and only from
    // that state does the second run prove that a plain chmod goes through the link to reach 0644.
    ASSERT_EQ(runStandin(mac, chmodPath, {"-R", "644", "{root}/Library/link"}).status, 0);
    EXPECT_EQ(modeOf(mac.path("/Library/target")), 0600u);
    ASSERT_EQ(runStandin(mac, chmodPath, {"644", "{root}/Library/link"}).status, 0);
    EXPECT_EQ(modeOf(mac.path("/Library/target")), 0644u);
}

// One refused command line with the complete standard error it must produce. The exit status is
// not part of the row, because the test expects 1 for every case.
struct RefusalCase {
    std::string label;
    std::vector<std::string> args;
    std::string err; // "{root}" and "{outside}" as in withRoot
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.label;
}

class ChmodRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ChmodRefusals, FailWithTheRealToolsTextAndChangeNothing) {
    MacRoot mac;
    makeFile(mac.path("/Library/file"), 0600);
    OutsideFolder outside(mac);
    makeFile(outside.path() / "file", 0600);
    // A link inside the root that leads out of it: a check of the operand's spelling alone would
    // accept this path, so the target has to be resolved.
    makeLink(mac.path("/Library/escape"), outside.path());
    const auto run = runStandin(mac, chmodPath, GetParam().args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, withRoot(GetParam().err, mac));
    // In the OutsideTheMacRoot row a good operand comes before the bad one. The mode must still be
    // 0600, so all operands have to be checked before the first one is changed.
    EXPECT_EQ(modeOf(mac.path("/Library/file")), 0600u);
    EXPECT_EQ(modeOf(outside.path()), 0755u);
    EXPECT_EQ(modeOf(outside.path() / "file"), 0600u);
}

// The -h option appears in the usage text, yet it gets a message of its own, unlike the unknown
// -Q. The mode 758 fails on the digit 8, and 17777 has octal digits only but exceeds 07777, the
// largest value that twelve mode bits can hold. A lone "644" after -R counts as the mode, so the
// file is missing and the usage appears.
INSTANTIATE_TEST_SUITE_P(
    Forms, ChmodRefusals,
    ::testing::Values(
        RefusalCase{"NoOperands", {"-R"}, usage}, RefusalCase{"NoFile", {"-R", "644"}, usage},
        RefusalCase{"IllegalOption",
                    {"-Q", "644", "{root}/Library/file"},
                    "chmod: illegal option -- Q\n" + usage},
        RefusalCase{"UnsimulatedOption",
                    {"-h", "644", "{root}/Library/file"},
                    "chmod: the stand-in does not simulate option -h\n"},
        RefusalCase{
            "UnknownPermission", {"u+q", "{root}/Library/file"}, "chmod: Invalid file mode: u+q\n"},
        RefusalCase{"NotOctal", {"758", "{root}/Library/file"}, "chmod: Invalid file mode: 758\n"},
        RefusalCase{
            "OctalTooLarge", {"17777", "{root}/Library/file"}, "chmod: Invalid file mode: 17777\n"},
        RefusalCase{
            "TrailingComma", {"u+r,", "{root}/Library/file"}, "chmod: Invalid file mode: u+r,\n"},
        RefusalCase{"EmptyMode", {"", "{root}/Library/file"}, "chmod: Invalid file mode: \n"},
        RefusalCase{"NoSuchFile",
                    {"644", "{root}/Library/missing"},
                    "chmod: {root}/Library/missing: No such file or directory\n"},
        RefusalCase{"OutsideTheMacRoot",
                    {"-R", "644", "{root}/Library/file", "{outside}"},
                    "chmod: {outside}: outside the simulated Mac {root}\n"},
        RefusalCase{"ThroughALinkOutside",
                    {"644", "{root}/Library/escape"},
                    "chmod: {root}/Library/escape: outside the simulated Mac {root}\n"}),
    CaseLabel());

} // namespace

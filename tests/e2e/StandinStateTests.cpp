// The stand-ins' own state (call log, call tally, fault settings, attached images, shown
// prompts): a tool never follows a link at a state file, never waits on one that is not a file,
// and obeys fault settings only from its effective user's own folder that nobody else may write,
// and never when it runs with an effective user other than its real one.
#include "tests/support/AdminPrompt.hpp"
#include "tests/support/DiskImageBuilder.hpp"
#include "tests/support/Sanitizers.hpp"
#include "tests/support/StandinTesting.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace bramlet::test;
namespace fs = std::filesystem;

// A run of a tool as root that touches one of its state files.
struct StateFileCase {
    std::string label;
    std::string file; // in root's state folder
    std::string macPath;
    std::function<std::vector<std::string>(const MacRoot&)> args;
    ToolRunOptions options;
    int status; // with something else than a file of root's at `file`
};

void PrintTo(const StateFileCase& c, std::ostream* os) {
    *os << c.label;
}

std::vector<std::string> chmodArgs(const MacRoot& mac) {
    return {"600", mac.path("/Library/file").string()};
}

std::vector<std::string> attachArgs(const MacRoot& mac) {
    const fs::path image = mac.home() / "Suite.dmg";
    DiskImageBuilder().file("Suite", "readme.txt", "hello").write(image);
    return {"attach", image.string(), "-readonly", "-nobrowse", "-noautoopen", "-plist"};
}

std::vector<std::string> cancelledPromptArgs(const MacRoot&) {
    return adminScriptArguments("true", "Bramlet needs administrator privileges.");
}

const StateFileCase stateFileCases[] = {
    {"CallLog", "calls.log", "/bin/chmod", chmodArgs, {}, 0},
    {"CallTally", "chmod.calls", "/bin/chmod", chmodArgs, {}, 0},
    {"Faults", "chmod.faults.json", "/bin/chmod", chmodArgs, {}, 0},
    // Attached images that cannot be recorded cannot be attached.
    {"AttachedImages", "hdiutil.attached.json", "/usr/bin/hdiutil", attachArgs, {}, 1},
    {"ShownPrompts",
     "osascript.prompts.log",
     "/usr/bin/osascript",
     cancelledPromptArgs,
     {.extraEnvironment = {{adminAnswerVariable, "cancel"}}},
     1},
};

enum class Planted { linkToNothing, linkToFile, fifo };

std::string plantedLabel(Planted planted) {
    switch (planted) {
    case Planted::linkToNothing:
        return "LinkToNothing";
    case Planted::linkToFile:
        return "LinkToFile";
    case Planted::fifo:
        return "Fifo";
    }
    return {};
}

class StandinStateFile : public ::testing::TestWithParam<std::tuple<StateFileCase, Planted>> {};

// What another user could once put in the shared state folder: root neither writes nor reads
// through a link there, and a FIFO holds up no stand-in.
TEST_P(StandinStateFile, RootNeitherFollowsNorWaits) {
    const auto& [c, planted] = GetParam();
    MacRoot mac;
    OutsideFolder outside(mac);
    makeFile(mac.path("/Library/file"), 0644, 0, 0);
    const std::vector<std::string> args = c.args(mac);
    const fs::path state = mac.standinState(0) / c.file;
    fs::create_directories(state.parent_path());
    const fs::path target = outside.path() / "target";
    const std::string original = R"({"exitCode": 9, "stderr": "obeyed\n"})";
    switch (planted) {
    case Planted::linkToNothing:
        makeLink(state, target);
        break;
    case Planted::linkToFile:
        makeFile(target, 0666, nobodyId, nobodyId, original);
        makeLink(state, target);
        break;
    case Planted::fifo:
        ASSERT_EQ(::mkfifo(state.c_str(), 0666), 0);
        break;
    }
    ToolRunOptions options = c.options;
    options.timeoutSeconds = 10;
    const ToolRun run = runTool(mac.path(c.macPath), args, options);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (planted == Planted::linkToNothing) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    }
    if (planted == Planted::linkToFile) {
        EXPECT_EQ(readFile(target), original);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, StandinStateFile,
                         ::testing::Combine(::testing::ValuesIn(stateFileCases),
                                            ::testing::Values(Planted::linkToNothing,
                                                              Planted::linkToFile, Planted::fifo)),
                         [](const auto& info) {
                             return std::get<0>(info.param).label + "_" +
                                    plantedLabel(std::get<1>(info.param));
                         });

// A state folder that is a link is no state folder: root keeps nothing rather than write where
// the link leads.
TEST(StandinStateFolder, RootDoesNotFollowALinkInPlaceOfItsFolder) {
    MacRoot mac;
    OutsideFolder outside(mac);
    makeFile(mac.path("/Library/file"), 0644, 0, 0);
    makeLink(mac.standinState(0), outside.path());
    const ToolRun run = runTool(mac.path("/bin/chmod"), chmodArgs(mac));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(modeOf(mac.path("/Library/file")), 0600u);
    EXPECT_TRUE(fs::is_empty(outside.path()));
}

// What the stand-ins make has their modes, whatever the umask they start with: a log that others
// may write would be theirs to forge.
TEST(StandinStateFolder, ModesDoNotComeFromTheUmask) {
    MacRoot mac;
    makeFile(mac.path("/Library/file"), 0644, 0, 0);
    const mode_t saved = ::umask(0);
    const ToolRun run = runTool(mac.path("/bin/chmod"), chmodArgs(mac));
    ::umask(saved);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(modeOf(mac.standinState(0)), 0755u);
    for (const char* file : {"calls.log", "chmod.calls"}) {
        EXPECT_EQ(modeOf(mac.standinState(0) / file), 0644u) << file;
    }
}

// Who wrote a fault file and where it lies decides whether a tool obeys it.
struct FaultSourceCase {
    std::string label;
    bool asNobody;      // the tool runs as uid 65534, else as root
    bool onlyEffective; // with asNobody: the real uid stays root's
    unsigned folderOwner;
    mode_t folderMode;
    unsigned fileOwner;
    bool obeyed;
};

void PrintTo(const FaultSourceCase& c, std::ostream* os) {
    *os << c.label;
}

constexpr unsigned otherUser = 65533;

const FaultSourceCase faultSourceCases[] = {
    {"RootsOwn", false, false, 0, 0755, 0, true},
    {"RootInASharedStickyFolder", false, false, 0, 01777, nobodyId, false},
    {"RootInAFolderOfAnother", false, false, nobodyId, 0755, nobodyId, false},
    {"RootAFileOfAnother", false, false, 0, 0755, nobodyId, false},
    {"UsersOwn", true, false, nobodyId, 0755, nobodyId, true},
    {"UserInAFolderOfAnother", true, false, otherUser, 0755, otherUser, false},
    {"UserInAFolderOthersMayWrite", true, false, nobodyId, 0775, nobodyId, false},
    {"EffectiveUserOnly", true, true, nobodyId, 0755, nobodyId, false},
};

class StandinFaultSource : public ::testing::TestWithParam<FaultSourceCase> {};

TEST_P(StandinFaultSource, FaultsCountOnlyFromTheUsersOwnFolder) {
    const auto& c = GetParam();
    if (addressSanitizer && c.onlyEffective) {
        // The kernel makes a process whose real and effective users differ undumpable: the leak
        // checker can then neither read its options nor stop its threads, and fails every exit.
        GTEST_SKIP() << "the leak checker fails a tool whose real and effective users differ";
    }
    MacRoot mac;
    const unsigned user = c.asNobody ? nobodyId : 0;
    const fs::path file = mac.tmp() / "file";
    makeFile(file, 0644, user, user);
    const fs::path folder = mac.standinState(user);
    makeFolder(folder, 0755, c.folderOwner, c.folderOwner);
    makeFile(folder / "chmod.faults.json", 0644, c.fileOwner, c.fileOwner,
             R"({"exitCode": 9, "stderr": "obeyed\n"})");
    // After the file: a folder of mode 0775 keeps its group's write permission.
    makeFolder(folder, c.folderMode, c.folderOwner,
               c.folderMode == 0775 ? otherUser : c.folderOwner);
    const ToolRun run = runTool(mac.path("/bin/chmod"), {"600", file.string()},
                                {.asNobody = c.asNobody, .onlyEffective = c.onlyEffective});
    if (c.obeyed) {
        EXPECT_EQ(run.status, 9);
        EXPECT_EQ(run.err, "obeyed\n");
        EXPECT_EQ(modeOf(file), 0644u);
    } else {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(modeOf(file), 0600u);
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, StandinFaultSource, ::testing::ValuesIn(faultSourceCases),
                         CaseLabel());

} // namespace

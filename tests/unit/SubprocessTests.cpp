/*
 * Runs real child processes through Subprocess and checks results, time limits, environment and
 * failure texts. Most tests drive the toolstub helper, whose arguments are actions carried out in
 * order, such as writing bytes, sleeping or exiting. Subprocess::run returns the exit code and
 * both streams whatever the code is, while runChecked returns standard output or throws the
 * failure as a message. Elapsed time is measured on a steady clock, so changes to the system time
 * do not disturb the limits.
 */
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/base/Subprocess.hpp"

#include "tests/support/Eventually.hpp"
#include "tests/support/MacRoot.hpp"
#include "tests/support/ProblemOf.hpp"
#include "tests/support/ScopedVariable.hpp"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace Subprocess = vessik::Subprocess;
using bramlet::test::eventually;
using bramlet::test::MacRoot;
using bramlet::test::problemOf;
using Clock = std::chrono::steady_clock;

// The file name matters: it is the name that the expected failure messages begin with.
const fs::path stub = fs::path(BRAMLET_TEST_TOOL_DIR) / "toolstub";
const std::string emDash = "\xE2\x80\x94";

// No environment is given, so the tool inherits the variables of the test process.
Subprocess::Output runStub(const std::vector<std::string>& actions, double timeout = 30) {
    return Subprocess::run(stub, actions, timeout, std::nullopt);
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The pattern toolstub writes for "outsize"/"errsize".
std::string sizedPattern(std::size_t count) {
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i) {
        // Position 27 holds b again, so a lost or repeated block shows up as a mismatch unless its
        // length is a multiple of 26.
        bytes[i] = static_cast<char>('a' + i % 26);
    }
    return bytes;
}

// Gone, or a zombie waiting for a reaper that is not ours: either way no longer running.
bool isRunning(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return false;
    }
    // The state letter comes two characters after the parenthesis that closes the process name.
    // The name may itself contain spaces or parentheses, hence the search from the end: in "12 (a)
    // b) Z 1" the last one leads to Z.
    const auto close = line.rfind(')');
    return close != std::string::npos && line.size() > close + 2 && line[close + 2] != 'Z';
}

// SIGKILL is delivered asynchronously: allow the process a moment to be gone.
bool endsSoon(pid_t pid) {
    return eventually([pid] { return !isRunning(pid); }, std::chrono::seconds(1));
}

pid_t readPid(const fs::path& file) {
    eventually([&] { return fs::exists(file); }, std::chrono::seconds(2));
    std::ifstream in(file);
    // Stays 0 if the file is missing or holds no number. Callers must refuse that value before
    // using it, since kill with 0 would signal the test's own process group.
    int pid = 0;
    in >> pid;
    return pid;
}

TEST(Subprocess, NoticesTheEndOfAToolAtOnce) {
    // With a polling tick of 50 ms, twenty runs would take a second at least.
    const auto start = Clock::now();
    for (int i = 0; i < 20; ++i) {
        const auto output = Subprocess::run("/bin/true", {}, 10, std::nullopt);
        EXPECT_EQ(output.exitCode, 0);
        EXPECT_TRUE(output.stdoutData.empty());
        EXPECT_TRUE(output.stderrData.empty());
    }
    EXPECT_LT(secondsSince(start), 0.9);
}

TEST(Subprocess, ReportsExitStatusesAndEndingSignals) {
    // An ending by signal is reported as the bare signal number, not with 128 added, so a tool
    // that exits with 9 and one killed by signal 9 give the same code.
    const struct {
        std::vector<std::string> actions;
        int exitCode;
    } cases[] = {
        {{}, 0},
        {{"exit", "3"}, 3},
        {{"exit", "255"}, 255},
        {{"raise", "9"}, 9},
        {{"raise", "15"}, 15},
        {{"raise", "1"}, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(runStub(c.actions).exitCode, c.exitCode) << ::testing::PrintToString(c.actions);
    }
}

TEST(Subprocess, CollectsMegabytesOnBothStreamsWhole) {
    // Both amounts are far larger than a pipe holds. Reading one stream to its end before starting
    // on the other would leave the tool blocked on the full pipe and the run stuck.
    const auto output = runStub({"outsize", "5000000", "errsize", "3000001", "outsize", "7"});
    EXPECT_EQ(output.exitCode, 0);
    ASSERT_EQ(output.stdoutData.size(), 5000007u);
    EXPECT_EQ(output.stdoutData.substr(0, 5000000), sizedPattern(5000000));
    // The pattern starts again at a for each action, so the last seven bytes are abcdefg and not a
    // continuation of the first block.
    EXPECT_EQ(output.stdoutData.substr(5000000), sizedPattern(7));
    EXPECT_EQ(output.stderrData, sizedPattern(3000001));
}

TEST(Subprocess, DecodesOutputThatIsNotUtf8Lossily) {
    const auto output = runStub({"outhex", "41ff42", "errhex", "c328e282"});
    // The literal is split because B is a hexadecimal digit and would otherwise be read as part of
    // the escape before it.
    EXPECT_EQ(output.stdoutData, std::string("A\xff"
                                             "B"));
    EXPECT_EQ(output.stdoutText(), "A\xEF\xBF\xBD"
                                   "B");
    // The byte c3 needs a continuation but 28 is a parenthesis, so it becomes one replacement
    // character and the parenthesis survives. The cut-off sequence e2 82 becomes a single
    // replacement, not two.
    EXPECT_EQ(output.stderrText(), "\xEF\xBF\xBD(\xEF\xBF\xBD");
    EXPECT_EQ(Subprocess::decodeText(""), "");
    EXPECT_EQ(Subprocess::decodeText("caf\xC3\xA9"), "caf\xC3\xA9");
}

TEST(Subprocess, StartsTheToolByItsFullPathInItsOwnGroupWithInputAtEnd) {
    const auto output = runStub({"argv0", "pgid", "stdin"});
    std::istringstream lines(output.stdoutData);
    std::string argv0;
    pid_t pid = 0;
    pid_t group = 0;
    std::string stdinBytes;
    lines >> argv0 >> pid >> group >> stdinBytes;
    EXPECT_EQ(argv0, stub.string());
    // Equal numbers mean the tool leads its own process group, so a signal to that group reaches
    // what the tool started but not the test process.
    EXPECT_EQ(pid, group);
    EXPECT_NE(group, ::getpgrp());
    EXPECT_EQ(stdinBytes, "0");
}

TEST(Subprocess, EnvironmentIsInheritedOrReplacedWhole) {
    const bramlet::test::ScopedVariable callerOnly("BRAMLET_CALLER_ONLY", "caller");
    EXPECT_EQ(runStub({"env", "BRAMLET_CALLER_ONLY"}).stdoutData, "BRAMLET_CALLER_ONLY=caller\n");
    // A given environment replaces the inherited one and is not merged into it: even PATH is gone.
    EXPECT_EQ(Subprocess::run(stub, {"env", "BRAMLET_CALLER_ONLY", "env", "PATH", "env", "ONLY"},
                              30, Subprocess::Environment{{"ONLY", "1"}})
                  .stdoutData,
              "BRAMLET_CALLER_ONLY unset\nPATH unset\nONLY=1\n");
    // runChecked takes no environment here and uses the fixed default, so the caller's variables
    // do not reach the tool.
    EXPECT_EQ(Subprocess::runChecked(
                  stub, {"env", "BRAMLET_CALLER_ONLY", "env", "PATH", "env", "LC_ALL"}, 30),
              "BRAMLET_CALLER_ONLY unset\nPATH=/usr/bin:/bin:/usr/sbin:/sbin\nLC_ALL=C\n");
    const Subprocess::Environment expected = {{"PATH", "/usr/bin:/bin:/usr/sbin:/sbin"},
                                              {"LC_ALL", "C"}};
    EXPECT_EQ(Subprocess::defaultEnvironment(), expected);
}

TEST(Subprocess, TimeOutEndsTheToolAndThrows) {
    const std::string timedOut = "toolstub timed out. Check the system before retrying.";
    // The two bounds are seconds around the whole run. The first case must end before 1.9, which
    // shows that the grace is not waited out when the tool obeys. The last cannot end before 0.3 +
    // 2 = 2.3, since SIGTERM has no effect on it.
    const struct {
        std::vector<std::string> actions;
        double timeout;
        double atLeast;
        double below;
    } cases[] = {
        // Honours SIGTERM: ends within the grace.
        {{"sleep", "30"}, 0.3, 0.3, 1.9},
        // A limit of zero or less ends a running tool at the first test.
        {{"sleep", "30"}, 0, 0, 1.5},
        {{"sleep", "30"}, -5, 0, 1.5},
        // Ignores SIGTERM: killed once the 2-second grace is over.
        {{"ignore-term", "sleep", "30"}, 0.3, 2.3, 6},
    };
    for (const auto& c : cases) {
        const auto start = Clock::now();
        EXPECT_EQ(problemOf([&] { runStub(c.actions, c.timeout); }), timedOut);
        const double elapsed = secondsSince(start);
        EXPECT_GE(elapsed, c.atLeast) << ::testing::PrintToString(c.actions) << " " << c.timeout;
        EXPECT_LT(elapsed, c.below) << ::testing::PrintToString(c.actions) << " " << c.timeout;
    }
}

TEST(Subprocess, TimeOutEndsWhatTheToolStartedInItsGroup) {
    MacRoot mac;
    const fs::path pidFile = mac.tmp() / "grandchild.pid";
    const auto start = Clock::now();
    EXPECT_EQ(problemOf([&] {
                  runStub({"grandchild", "60", pidFile.string(), "sleep", "30"}, 0.3);
              }),
              "toolstub timed out. Check the system before retrying.");
    // Far below the 30 and 60 seconds that the two processes would sleep if left alone.
    EXPECT_LT(secondsSince(start), 4.0);
    const pid_t grandchild = readPid(pidFile);
    // Without a real process number the check below would pass for the wrong reason, because a
    // process that does not exist counts as ended.
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(endsSoon(grandchild));
}

TEST(Subprocess, AProcessLeftHoldingThePipesDoesNotHoldTheRun) {
    MacRoot mac;
    const fs::path pidFile = mac.tmp() / "grandchild.pid";
    const auto start = Clock::now();
    const auto output =
        runStub({"grandchild", "30", pidFile.string(), "out", "done", "err", "said", "exit", "4"});
    // The grandchild keeps the pipes open for 30 seconds, so a run that waited for end of file
    // would go well past this limit. What the tool wrote before exiting must still arrive whole.
    EXPECT_LT(secondsSince(start), 5.0);
    EXPECT_EQ(output.exitCode, 4);
    EXPECT_EQ(output.stdoutData, "done");
    EXPECT_EQ(output.stderrData, "said");
    // Outside a time-out the tool's descendants are its own business; end this one ourselves.
    const pid_t grandchild = readPid(pidFile);
    ASSERT_GT(grandchild, 0);
    // Were it already gone, the pipes would have closed by themselves and the time limit above
    // would have shown nothing.
    EXPECT_TRUE(isRunning(grandchild));
    ::kill(grandchild, SIGKILL);
}

TEST(Subprocess, AToolThatCannotStartThrowsAtOnce) {
    MacRoot mac;
    const fs::path plain = mac.tmp() / "plain.txt";
    bramlet::test::writeFile(plain, "#!/bin/sh\n");
    // With no execute bit set for anyone, even root is refused.
    fs::permissions(plain, fs::perms(0644));
    const fs::path folder = mac.tmp() / "folder";
    fs::create_directories(folder);
    const fs::path noInterpreter = mac.tmp() / "noshebang";
    // It may be executed but has no interpreter line. A start that falls back to the shell, as
    // execvp does, would run it and hide the error.
    bramlet::test::writeFile(noInterpreter, "echo hi\n");
    fs::permissions(noInterpreter, fs::perms(0755));
    const struct {
        fs::path executable;
        std::string message;
    } cases[] = {
        {mac.tmp() / "nosuch", "Could not start nosuch: No such file or directory"},
        {plain, "Could not start plain.txt: Permission denied"},
        {folder, "Could not start folder: Permission denied"},
        {noInterpreter, "Could not start noshebang: Exec format error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable.filename().string());
        const auto start = Clock::now();
        EXPECT_EQ(problemOf([&] { Subprocess::run(c.executable, {}, 30, std::nullopt); }),
                  c.message);
        // A tool that never started has no exit code, so runChecked must pass on the same message
        // without its "failed" wording.
        EXPECT_EQ(problemOf([&] { Subprocess::runChecked(c.executable, {}, 30); }), c.message);
        EXPECT_LT(secondsSince(start), 1.0);
    }
}

TEST(Subprocess, RunCheckedReturnsStandardOutputOrThrowsTheFailure) {
    // On success the output comes back untrimmed, and standard error is dropped.
    EXPECT_EQ(Subprocess::runChecked(stub, {"out", " ok\n", "err", "ignored"}, 30), " ok\n");

    const std::string x800(800, 'x');
    const std::string e = "e\xCC\x81"; // e and a combining acute accent: one character
    // The message uses standard error if it has any bytes and standard output otherwise, then
    // trims the text and cuts it to 800 characters. The tab case fixes that order: cutting first
    // would count the tab and lose an x. In the accent case 799 x and the accented letter make 800
    // characters but 802 bytes, so the cut counts whole characters and drops only the z.
    const struct {
        std::vector<std::string> actions;
        std::string message;
    } cases[] = {
        {{"err", " word \n", "out", "other", "exit", "3"},
         "toolstub failed (3) " + emDash + " word"},
        {{"out", "a line\n", "exit", "1"}, "toolstub failed (1) " + emDash + " a line"},
        {{"exit", "1"}, "toolstub failed (1) " + emDash + " "},
        // Standard error is chosen on its raw bytes, before trimming.
        {{"out", "ignored", "err", "\n", "exit", "2"}, "toolstub failed (2) " + emDash + " "},
        {{"out", "killed", "raise", "9"}, "toolstub failed (9) " + emDash + " killed"},
        {{"err", x800 + "y", "exit", "5"}, "toolstub failed (5) " + emDash + " " + x800},
        {{"err", "\t" + x800 + "\n", "exit", "5"}, "toolstub failed (5) " + emDash + " " + x800},
        {{"err", x800.substr(1) + e + "z", "exit", "5"},
         "toolstub failed (5) " + emDash + " " + x800.substr(1) + e},
        {{"errhex", "ff", "exit", "6"}, "toolstub failed (6) " + emDash + " \xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(problemOf([&] { Subprocess::runChecked(stub, c.actions, 30); }), c.message)
            << ::testing::PrintToString(c.actions);
    }
}

TEST(Subprocess, ConcurrentRunsKeepTheirOwnStreams) {
    std::vector<std::thread> threads;
    // Sized before the threads start, so the elements do not move. Each thread writes only its own
    // element, and the results are read after all have been joined, so no lock is needed.
    std::vector<Subprocess::Output> outputs(8);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        threads.emplace_back([&outputs, i] {
            const std::string tag = std::to_string(i);
            // The pause keeps the eight tools alive at the same time. A pipe end that leaked from
            // one run into another could then mix the streams or delay their end.
            outputs[i] = runStub({"out", tag, "sleep", "0.2", "err", tag, "outsize", "300000"});
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        EXPECT_EQ(outputs[i].stdoutData, std::to_string(i) + sizedPattern(300000));
        EXPECT_EQ(outputs[i].stderrData, std::to_string(i));
    }
}

TEST(Subprocess, ADescriptorLeftInheritableDoesNotReachTheTool) {
    // Opened without close-on-exec, as careless code elsewhere in the process might.
    const int careless = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(careless, 0);
    // A descriptor made by dup2 does not have close-on-exec set, so 57 would pass to a child
    // unless the run closes it. The shell then looks for that number among its own descriptors.
    ASSERT_EQ(::dup2(careless, 57), 57);
    ::close(careless);
    const auto output = Subprocess::run(
        "/bin/sh", {"-c", "if [ -e /dev/fd/57 ]; then echo open; else echo closed; fi"}, 10,
        std::nullopt);
    ::close(57);
    EXPECT_EQ(output.stdoutText(), "closed\n");
}

} // namespace

namespace {

TEST(Subprocess, ALostExitStatusIsAnErrorNotASuccess) {
    // With SIGCHLD ignored the system reaps the tool itself and its status is gone. A quick tool
    // can be gone before its exit can even be watched ("Could not start", a PluginProblem), or
    // later when it is reaped (a system_error); either way the run must not come back as a result.
    ::signal(SIGCHLD, SIG_IGN);
    try {
        runStub({"exit", "3"});
        ADD_FAILURE() << "a run whose exit status was lost returned a result";
    } catch (const std::system_error&) {
    } catch (const vessik::PluginProblem&) {
    }
    ::signal(SIGCHLD, SIG_DFL);
    // With the default disposition back, the same call reports its status again. The setting is
    // shared by the whole process, so leaving SIGCHLD ignored would break later runs too.
    EXPECT_EQ(runStub({"exit", "3"}).exitCode, 3);
}

} // namespace

// The run command's second half (scripts/run-sample-mac, which scripts/run starts once it has
// built) on this build, without a display: the administrator prompt is set-uid only while the
// application runs, and the sample Mac has no folder that anyone may change.
#include "tests/support/Eventually.hpp"
#include "tests/support/LoopbackClient.hpp"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bramlet::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path build = BRAMLET_BUILD_DIR;
const fs::path sampleMac = build / "sample-mac";

// The set-uid copies that the test run itself keeps while it lasts.
bool testRunsOwn(const fs::path& path) {
    return path.parent_path() == build / "standins/setuid";
}

// What anyone but root could use to become root or to change what root reads, under the build:
// set-uid or set-gid files or links to them (but the test run's own copies themselves), and
// folders that everyone may write without the sticky bit.
std::vector<std::string> openDoors() {
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(build, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        struct stat st {};
        if (::stat(it->path().c_str(), &st) != 0) {
            continue;
        }
        if (S_ISREG(st.st_mode) && (st.st_mode & (S_ISUID | S_ISGID)) && !testRunsOwn(it->path())) {
            found.push_back("set-uid " + it->path().string());
        }
        if (S_ISDIR(st.st_mode) && !it->is_symlink() && (st.st_mode & S_IWOTH) &&
            !(st.st_mode & S_ISVTX)) {
            found.push_back("writable by anyone " + it->path().string());
        }
    }
    return found;
}

std::vector<pid_t> childrenOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> children;
    for (pid_t child; in >> child;) {
        children.push_back(child);
    }
    return children;
}

TEST(SampleMacRun, LeavesNothingSetUidNorWritableByAnyoneWhenTheApplicationEnds) {
    const int port = freeLoopbackPort();
    std::string script = std::string(BRAMLET_SOURCE_DIR) + "/scripts/run-sample-mac";
    std::string folder = build.string();
    std::string bash = "/bin/bash";
    char* arguments[] = {bash.data(), script.data(), folder.data(), nullptr};
    std::string path = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
    std::string vncPort = "BRAMLET_VNC_PORT=" + std::to_string(port);
    char* environment[] = {path.data(), vncPort.data(), nullptr};
    pid_t run = 0;
    ASSERT_EQ(::posix_spawn(&run, bash.c_str(), nullptr, nullptr, arguments, environment), 0);

    // Qt's VNC platform greets every client with its protocol version.
    std::string greeting;
    eventually(
        [&] {
            greeting = readFromLoopback(port, 0, 12);
            return !greeting.empty();
        },
        120s);
    EXPECT_EQ(greeting, "RFB 003.003\n");
    const fs::path gate = sampleMac / "usr/bin/osascript";
    struct stat running {};
    ASSERT_EQ(::lstat(gate.c_str(), &running), 0);
    EXPECT_TRUE(S_ISREG(running.st_mode) && (running.st_mode & S_ISUID) && running.st_uid == 0);
    EXPECT_TRUE(fs::exists(sampleMac / "private/var/db/osascript.served"));

    // The application ends by a signal, as when its forwarder is ended.
    for (pid_t child : childrenOf(run)) {
        ::kill(child, SIGTERM);
    }
    int status = 0;
    if (!eventually([&] { return ::waitpid(run, &status, WNOHANG) != 0; }, 60s)) {
        ::kill(run, SIGKILL);
        ::waitpid(run, &status, 0);
        FAIL() << "the run did not end with the application";
    }
    EXPECT_EQ(openDoors(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(sampleMac / "private/var/db/osascript.served"));
}

} // namespace
} // namespace bramlet::test

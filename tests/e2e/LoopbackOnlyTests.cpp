// The forwarder that serves the window when there is no display: the program behind it asks no
// password, so only the application's user and root may reach it.
#include "tests/support/Eventually.hpp"
#include "tests/support/LoopbackClient.hpp"
#include "tests/support/StandinTesting.hpp"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bramlet::test {
namespace {

TEST(LoopbackOnly, CarriesConnectionsOfTheApplicationsUserAndRootOnly) {
    const int port = freeLoopbackPort();
    const std::string tools = BRAMLET_TEST_TOOL_DIR;
    const std::string greeting = "RFB 003.008\n";
    std::vector<std::string> words = {tools + "/loopback_only", std::to_string(port),
                                      std::to_string(nobodyId), tools + "/greeting_server",
                                      std::to_string(port),     greeting};
    std::vector<char*> arguments;
    for (auto& word : words) {
        arguments.push_back(word.data());
    }
    arguments.push_back(nullptr);
    pid_t forwarder = 0;
    ASSERT_EQ(::posix_spawn(&forwarder, arguments[0], nullptr, nullptr, arguments.data(), environ),
              0);

    // The program inside starts listening a moment after the forwarder does.
    std::string user;
    eventually(
        [&] {
            user = readFromLoopback(port, nobodyId);
            return !user.empty();
        },
        std::chrono::seconds(10));
    EXPECT_EQ(user, greeting);
    EXPECT_EQ(readFromLoopback(port, 0), greeting);
    EXPECT_EQ(readFromLoopback(port, 65533), "");
    EXPECT_EQ(readFromLoopback(port, nobodyId), greeting);

    ::kill(forwarder, SIGTERM);
    int status = 0;
    ::waitpid(forwarder, &status, 0);
}

} // namespace
} // namespace bramlet::test

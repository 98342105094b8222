/*
 * Sets three different starting dispositions for the termination signals, then checks that all
 * three are ignored during a run and come back exactly as they were.
 */
#include "runner/InstallerSupervision.hpp"

#include <csignal>
#include <gtest/gtest.h>

namespace kestrane {
namespace {

void noteHangUp(int) {}

// A null new action makes sigaction only report the current one.
void (*handlerOf(int signal))(int) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

TEST(RunnerSignalDispositions, IgnoredDuringARunAndPutBackAfterwards) {
    struct sigaction custom {};
    custom.sa_handler = noteHangUp;
    ::sigemptyset(&custom.sa_mask);
    ::sigaction(SIGHUP, &custom, nullptr);
    std::signal(SIGINT, SIG_DFL);
    // Ignored beforehand, so restoring must not simply reset every signal to its default.
    std::signal(SIGTERM, SIG_IGN);

    const SavedDispositions saved = ignoreTerminationSignals();
    EXPECT_EQ(saved.size(), 3u);
    EXPECT_FALSE(saved.at(SIGINT).has_value()); // the default is saved as none
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        EXPECT_EQ(handlerOf(signal), SIG_IGN);
    }
    restoreSignalHandlers(saved);
    EXPECT_EQ(handlerOf(SIGINT), SIG_DFL);
    EXPECT_EQ(handlerOf(SIGTERM), SIG_IGN);
    EXPECT_EQ(handlerOf(SIGHUP), &noteHangUp);
    // Dispositions belong to the whole process and would reach later tests.
    std::signal(SIGHUP, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

} // namespace
} // namespace kestrane

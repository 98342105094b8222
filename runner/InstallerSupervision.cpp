/*
 * Starts an installer, waits for it however long it takes, and returns its status, its output and
 * whether a stop was requested. runInstaller first ignores the termination signals and makes a log
 * file, then spawns the child with both output streams on that log. A loop that wakes about once a
 * second turns the stop file and the elapsed time into events; none of these ends the child. The
 * log is read back after the exit, and destructors then undo the setup in reverse order.
 */
#include "runner/InstallerSupervision.hpp"

#include "Vessik/base/FileDescriptor.hpp"
#include "Vessik/base/InheritedDescriptors.hpp"
#include "Vessik/base/ProcessExitWatch.hpp"
#include "Vessik/base/StopRequest.hpp"
#include "Vessik/base/Subprocess.hpp"
#include "Vessik/base/Text.hpp"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace kestrane {

namespace fs = std::filesystem;
using vessik::RunnerEvent;

namespace {

using Clock = std::chrono::steady_clock;

// By default each of these would end the runner while the installer went on without it.
constexpr int ignoredSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A started installer. It is only ever waited for: the destructor blocks until it has exited,
// so even a failure of the runner's own cannot leave it unsupervised or signalled.
class Installer {
public:
    explicit Installer(pid_t pid) : pid_(pid), exitWatch_(pid), watching_(exitWatch_.fd() >= 0) {}
    ~Installer() { wait(); }
    Installer(const Installer&) = delete;
    Installer& operator=(const Installer&) = delete;

    // Whether it has exited by `deadline`; where there is no exit descriptor, by polling its
    // status.
    bool exitedBy(Clock::time_point deadline) {
        for (;;) {
            // Rounded up, so that a poll never wakes before a whole second has passed.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            // A deadline already past gives a negative count, and poll would take a negative
            // timeout as a wait without end.
            const int timeout = static_cast<int>(std::max<std::int64_t>(0, left.count()));
            if (watching_) {
                pollfd entry{exitWatch_.fd(), POLLIN, 0};
                const int ready = ::poll(&entry, 1, timeout);
                if (ready > 0) {
                    // This tells only that it has exited; the status is still to be collected by
                    // wait().
                    return true;
                }
                if (ready < 0 && errno != EINTR) {
                    watching_ = false; // from here on, by its status
                    continue;
                }
                // Reached after a timeout or an interrupted poll; if time is left, the next pass
                // waits for just the rest.
                if (Clock::now() < deadline) {
                    continue;
                }
                return false;
            }
            if (reap(WNOHANG)) {
                return true;
            }
            // Comes after the status test, so the status is looked at once even when the deadline
            // has already passed.
            if (timeout == 0) {
                return false;
            }
            ::usleep(static_cast<useconds_t>(std::min(timeout, 50)) * 1000);
        }
    }

    // May be called again, as the destructor does after runInstaller's own call: later calls
    // return the stored status at once.
    std::int32_t wait() {
        reap(0);
        return status_;
    }

private:
    // Returns false only when WNOHANG was given and the child is still running. Once the status is
    // collected, waitpid must not be called again: it would fail and overwrite the status with -1.
    bool reap(int options) {
        if (reaped_) {
            return true;
        }
        int raw = 0;
        pid_t result;
        do {
            result = ::waitpid(pid_, &raw, options);
        } while (result < 0 && errno == EINTR);
        if (result == 0) {
            return false;
        }
        reaped_ = true;
        // An exit with code 3 gives 3, an end by signal 9 gives 9, and -1 means that waitpid
        // itself failed.
        status_ = result < 0 ? -1 : WIFSIGNALED(raw) ? WTERMSIG(raw) : WEXITSTATUS(raw);
        return true;
    }

    // The order matters: members are initialised as declared, and watching_ asks exitWatch_ for
    // its descriptor.
    pid_t pid_;
    vessik::ProcessExitWatch exitWatch_;
    bool watching_;
    bool reaped_ = false;
    std::int32_t status_ = -1;
};

// Restores the dispositions on every way out of a run.
class IgnoredSignals {
public:
    IgnoredSignals() : saved_(ignoreTerminationSignals()) {}
    ~IgnoredSignals() { restoreSignalHandlers(saved_); }
    IgnoredSignals(const IgnoredSignals&) = delete;
    IgnoredSignals& operator=(const IgnoredSignals&) = delete;

private:
    SavedDispositions saved_;
};

// Removes the log file whatever happens after it was made.
struct LogFile {
    fs::path path;
    vessik::FileDescriptor fd;
    ~LogFile() {
        // The path is set before the file is created, so this also runs, with no descriptor, when
        // the creation throws.
        fd.reset();
        removeIfPresent(path);
    }
};

Installer startInstaller(const fs::path& executable, const std::vector<std::string>& arguments,
                         int logFd) {
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, logFd, STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, logFd, STDERR_FILENO);
    // Asked for after the dup2 steps, because file actions run in the order they were added and
    // logFd must still be open for those. The flags it returns are joined with the others below.
    const short closingFlags = vessik::closeOtherDescriptorsOnSpawn(&actions);

    // A process group of its own keeps a terminal's interrupt, meant for whoever started the
    // runner, away from the installer; it starts with default dispositions and nothing blocked.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t none;
    // An ignored signal stays ignored across a spawn, and runInstaller is ignoring three at this
    // point, so the child has them all set back to default.
    sigset_t all;
    ::sigemptyset(&none);
    ::sigfillset(&all);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                POSIX_SPAWN_SETSIGDEF | closingFlags);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &all);

    std::vector<std::string> words{executable.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The pointers lead into the strings of `words`, which must stay unchanged until the spawn;
    // that is why the list is filled completely first.
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> entries;
    for (const auto& [name, value] : vessik::Subprocess::defaultEnvironment()) {
        entries.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (auto& entry : entries) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int error =
        ::posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), envp.data());
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error instead of setting errno. The attributes and actions are
    // already destroyed here, so the throw leaks neither.
    if (error != 0) {
        throw std::system_error(error, std::generic_category(),
                                "Could not start " + executable.string());
    }
    // Installer can be neither copied nor moved; the returned object is built directly in the
    // caller's variable, so no temporary's destructor waits for the child here.
    return Installer(pid);
}

std::string readWhole(int fd) {
    std::string bytes;
    // The child wrote through duplicates of this descriptor, which share its file offset, so
    // reading has to go back to the start first.
    if (::lseek(fd, 0, SEEK_SET) < 0) {
        return bytes;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return {}; // an unreadable log gives no output
        }
        if (count == 0) {
            return bytes;
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

// 125 seconds become "2 min 5 s".
std::string heartbeatText(std::int64_t wholeSeconds) {
    return "Still installing, " + std::to_string(wholeSeconds / 60) + " min " +
           std::to_string(wholeSeconds % 60) + " s";
}

} // namespace

SavedDispositions ignoreTerminationSignals() {
    SavedDispositions saved;
    for (const int signal : ignoredSignals) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigemptyset(&ignore.sa_mask);
        struct sigaction previous {};
        ::sigaction(signal, &ignore, &previous);
        // An absent value stands for the default disposition. The flag is tested too because
        // sa_handler is meaningful only without SA_SIGINFO.
        if (previous.sa_handler == SIG_DFL && !(previous.sa_flags & SA_SIGINFO)) {
            saved[signal] = std::nullopt;
        } else {
            saved[signal] = previous;
        }
    }
    return saved;
}

void restoreSignalHandlers(const SavedDispositions& saved) {
    for (const auto& [signal, disposition] : saved) {
        if (disposition) {
            ::sigaction(signal, &*disposition, nullptr);
            continue;
        }
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        ::sigemptyset(&standard.sa_mask);
        ::sigaction(signal, &standard, nullptr);
    }
}

InstallerRun runInstaller(const fs::path& executable, const std::vector<std::string>& arguments,
                          const vessik::Uuid& planID, std::int64_t timeoutSeconds,
                          const fs::path& stopFile, EventEmitter& events,
                          const RootScratchFolder& scratch, const SupervisionTiming& timing) {
    // Declared first and so destroyed last: the signals stay ignored until the installer has
    // exited and its log is removed.
    const IgnoredSignals ignored;
    const std::string logName = "bramlet-inst-" + vessik::Uuid::random().toString() + ".log";
    LogFile log{scratch.path() / logName, {}};
    log.fd = scratch.createFile(logName, 0600);

    InstallerRun run;
    {
        // Declared after the log, so if a later step throws, the child is waited for before its
        // log is removed.
        Installer installer = startInstaller(executable, arguments, log.fd.get());
        const auto start = Clock::now();
        bool stopAcknowledged = false;
        bool noticeSent = false;
        // With an interval of 0 the next heartbeat would never move on, and every pass would send
        // one.
        const std::int64_t interval = std::max<std::int64_t>(1, timing.heartbeatInterval.count());
        std::int64_t nextHeartbeat = interval;
        // Gone already when first tested: no pass at all. Otherwise every wait, also the one
        // that ends because the installer exited, is followed by its pass's tests.
        bool exited = installer.exitedBy(Clock::now());
        while (!exited) {
            exited = installer.exitedBy(Clock::now() + std::chrono::seconds(1));
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            if (!stopAcknowledged && vessik::StopRequest::exists(stopFile)) {
                events.emit(planEvent(RunnerEvent::Kind::stopAcknowledged, planID,
                                      "Stopping after this one. Please let it finish."));
                stopAcknowledged = true;
            }
            if (!noticeSent && elapsed >= static_cast<double>(timeoutSeconds)) {
                events.emit(planEvent(RunnerEvent::Kind::log, planID,
                                      "Running longer than " + std::to_string(timeoutSeconds) +
                                          " seconds. Still waiting, because killing an installer "
                                          "can leave a partial install."));
                noticeSent = true;
            }
            if (elapsed >= static_cast<double>(nextHeartbeat)) {
                // Counts from the planned time, not the actual one: with an interval of 30, a
                // heartbeat sent at 31.2 seconds is followed by one due at 60. After a long stall
                // the overdue ones go out one per pass.
                nextHeartbeat += interval;
                events.emit(planEvent(RunnerEvent::Kind::heartbeat, planID,
                                      heartbeatText(static_cast<std::int64_t>(elapsed))));
            }
        }
        run.status = installer.wait();
        // Looks once more, so that a request is noticed even when it came after the last pass or
        // when there was no pass. No acknowledgement is sent for it.
        run.stopSeen = stopAcknowledged || vessik::StopRequest::exists(stopFile);
    }
    run.output =
        vessik::Text::trimmedWhitespace(vessik::Text::decodeLossy(readWhole(log.fd.get())));
    return run;
}

} // namespace kestrane

#include "Vessik/base/Subprocess.hpp"

#include "Vessik/base/FileDescriptor.hpp"
#include "Vessik/base/InheritedDescriptors.hpp"
#include "Vessik/base/PathText.hpp"
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/base/ProcessExitWatch.hpp"
#include "Vessik/base/Text.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace vessik::Subprocess {
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Between SIGTERM and SIGKILL for a tool that overran.
constexpr auto terminateGrace = std::chrono::seconds(2);
// Once the tool has ended, everything it wrote is already in the pipes; only a process it left
// behind can hold a pipe open, and that must not keep the caller waiting.
constexpr auto drainAfterExit = std::chrono::milliseconds(500);
// Longer time-outs are treated as this one, so the deadline arithmetic cannot overflow.
constexpr double longestTimeoutSeconds = 1e9;
constexpr std::size_t readChunk = 64 * 1024;
// The detail of a failed strict run is cut to this many user-perceived characters.
constexpr std::size_t detailLimit = 800;

std::string toolName(const fs::path& executable) {
    return std::string(PathText::lastPathComponent(executable.string()));
}

[[noreturn]] void throwCannotStart(const fs::path& executable, int error) {
    throw PluginProblem("Could not start " + toolName(executable) + ": " +
                        std::generic_category().message(error));
}

struct Pipe {
    FileDescriptor read;
    FileDescriptor write;
};

// Keeps a descriptor clear of 0, 1 and 2, so the child's dup2 onto those never clobbers another
// of the pipes when this process was started with a standard stream closed.
int aboveStandardStreams(int fd) {
    if (fd > STDERR_FILENO) {
        return fd;
    }
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int error = errno;
    ::close(fd);
    errno = error;
    return moved;
}

int makePipe(Pipe& pipe) {
    int fds[2];
#if defined(__linux__) && !defined(BRAMLET_PORTABLE)
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return errno;
    }
#else
    // Marked close-on-exec a moment after it exists: a tool another thread starts in between
    // inherits it, which the spawn's closing of every other descriptor then undoes.
    if (::pipe(fds) != 0) {
        return errno;
    }
#endif
    pipe.read.reset(aboveStandardStreams(fds[0]));
    pipe.write.reset(aboveStandardStreams(fds[1]));
    if (!pipe.read || !pipe.write) {
        return errno;
    }
#if !(defined(__linux__) && !defined(BRAMLET_PORTABLE))
    if (::fcntl(pipe.read.get(), F_SETFD, FD_CLOEXEC) != 0 ||
        ::fcntl(pipe.write.get(), F_SETFD, FD_CLOEXEC) != 0) {
        return errno;
    }
#endif
    if (::fcntl(pipe.read.get(), F_SETFL, O_NONBLOCK) != 0) {
        return errno;
    }
    return 0;
}

class SpawnActions {
public:
    SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
public:
    SpawnAttributes() { ::posix_spawnattr_init(&attributes_); }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    posix_spawnattr_t* get() { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

// A started tool. Until it has been reaped, its process ID is also the ID of its process group,
// so signalling the group can never reach an unrelated process. Whatever way the run leaves,
// nothing it started stays running unreaped.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    ~Child() {
        if (!reaped_) {
            ::killpg(pid_, SIGKILL);
            while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void signalGroup(int signal) const {
        if (!reaped_) {
            ::killpg(pid_, signal);
        }
    }
    // The termination status as the platform reports it: exit status, or the ending signal.
    // Throws when the status is lost (another part of the process reaped the tool, or SIGCHLD
    // is ignored), rather than report an unknown end as success.
    std::int32_t reap() {
        int status = 0;
        pid_t result = -1;
        do {
            result = ::waitpid(pid_, &status, 0);
        } while (result < 0 && errno == EINTR);
        reaped_ = true;
        if (result < 0) {
            throw std::system_error(errno, std::generic_category(), "waitpid");
        }
        if (WIFSIGNALED(status)) {
            return WTERMSIG(status);
        }
        return WEXITSTATUS(status);
    }

private:
    pid_t pid_;
    bool reaped_ = false;
};

// Standard output and standard error of one run, read by the calling thread alone.
class Streams {
public:
    Streams(FileDescriptor out, FileDescriptor err, Output& output) {
        fds_[0] = std::move(out);
        fds_[1] = std::move(err);
        sinks_[0] = &output.stdoutData;
        sinks_[1] = &output.stderrData;
    }

    bool allClosed() const { return !fds_[0] && !fds_[1]; }

    // Reads the pipes until `until`. With `exit` it returns true as soon as the tool has ended
    // (seen on the watch's descriptor the moment it happens, or on a short polling tick where
    // there is none); without, it returns once both pipes have closed. A tool that has already
    // ended is noticed without delay.
    bool pump(const ProcessExitWatch* exit, Clock::time_point until) {
        const int exitFd = exit ? exit->fd() : -1;
        const bool polling = exit && exitFd < 0;
        for (;;) {
            if (!exit && allClosed()) {
                return true;
            }
            if (polling && exit->hasEnded()) {
                return true;
            }
            std::array<pollfd, 3> fds{};
            fds[0] = {fds_[0] ? fds_[0].get() : -1, POLLIN, 0};
            fds[1] = {fds_[1] ? fds_[1].get() : -1, POLLIN, 0};
            fds[2] = {exitFd, POLLIN, 0};
            int timeout = millisecondsUntil(until);
            if (polling) {
                timeout = std::min(timeout, static_cast<int>(ProcessExitWatch::pollTick.count()));
            }
            const int ready = ::poll(fds.data(), fds.size(), timeout);
            if (ready < 0 && errno != EINTR) {
                throw std::system_error(errno, std::generic_category(), "poll");
            }
            for (std::size_t i = 0; i < 2 && ready > 0; ++i) {
                if (fds[i].revents != 0) {
                    readAvailable(i);
                }
            }
            if (exitFd >= 0 && ready > 0 && (fds[2].revents & POLLIN) != 0) {
                return true;
            }
            if (Clock::now() >= until) {
                return false;
            }
        }
    }

private:
    static int millisecondsUntil(Clock::time_point until) {
        const auto now = Clock::now();
        if (now >= until) {
            return 0;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
        return left > INT_MAX ? INT_MAX : static_cast<int>(left);
    }

    void readAvailable(std::size_t index) {
        std::string& sink = *sinks_[index];
        for (;;) {
            const std::size_t used = sink.size();
            sink.resize(used + readChunk);
            const ssize_t count = ::read(fds_[index].get(), sink.data() + used, readChunk);
            sink.resize(used + (count > 0 ? static_cast<std::size_t>(count) : 0));
            if (count > 0) {
                continue;
            }
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0 && errno == EAGAIN) {
                return;
            }
            fds_[index].reset(); // end of file, or an error that ends this stream
            return;
        }
    }

    std::array<FileDescriptor, 2> fds_;
    std::array<std::string*, 2> sinks_{};
};

Clock::time_point deadlineAfter(double seconds) {
    if (!(seconds > 0)) {
        seconds = 0; // also NaN
    }
    seconds = std::min(seconds, longestTimeoutSeconds);
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

std::vector<std::string> environmentEntries(const Environment& environment) {
    std::vector<std::string> entries;
    entries.reserve(environment.size());
    for (const auto& [key, value] : environment) {
        entries.push_back(key + "=" + value);
    }
    return entries;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    result.reserve(texts.size() + 1);
    for (auto& text : texts) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

} // namespace

std::string Output::stdoutText() const {
    return decodeText(stdoutData);
}
std::string Output::stderrText() const {
    return decodeText(stderrData);
}

std::string decodeText(std::string_view bytes) {
    return Text::decodeLossy(bytes);
}

const Environment& defaultEnvironment() {
    static const Environment environment = {
        {"PATH", "/usr/bin:/bin:/usr/sbin:/sbin"},
        {"LC_ALL", "C"},
    };
    return environment;
}

Output run(const fs::path& executable, const std::vector<std::string>& arguments,
           double timeoutSeconds, const std::optional<Environment>& environment) {
    Pipe out;
    Pipe err;
    if (const int error = makePipe(out); error != 0) {
        throwCannotStart(executable, error);
    }
    if (const int error = makePipe(err); error != 0) {
        throwCannotStart(executable, error);
    }

    SpawnActions actions;
    ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(actions.get(), out.write.get(), STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(actions.get(), err.write.get(), STDERR_FILENO);
    const short closingFlags = closeOtherDescriptorsOnSpawn(actions.get());

    // Its own process group lets a time-out end whatever the tool started as well; signals
    // start at their defaults and unblocked whatever this process does with them.
    SpawnAttributes attributes;
    sigset_t noSignals;
    sigset_t allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    ::posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                     POSIX_SPAWN_SETSIGDEF | closingFlags);
    ::posix_spawnattr_setpgroup(attributes.get(), 0);
    ::posix_spawnattr_setsigmask(attributes.get(), &noSignals);
    ::posix_spawnattr_setsigdefault(attributes.get(), &allSignals);

    // Stand-in tools learn the simulated Mac's root from argv[0], so it is the full path.
    std::vector<std::string> argvTexts;
    argvTexts.reserve(arguments.size() + 1);
    argvTexts.push_back(executable.string());
    argvTexts.insert(argvTexts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = pointers(argvTexts);
    std::vector<std::string> envTexts;
    std::vector<char*> envp;
    if (environment) {
        envTexts = environmentEntries(*environment);
        envp = pointers(envTexts);
    }

    pid_t pid = -1;
    const int spawnError = ::posix_spawn(&pid, executable.c_str(), actions.get(), attributes.get(),
                                         argv.data(), environment ? envp.data() : environ);
    out.write.reset();
    err.write.reset();
    if (spawnError != 0) {
        throwCannotStart(executable, spawnError);
    }
    Child child(pid);
    const ProcessExitWatch exitWatch(pid);

    Output output;
    Streams streams(std::move(out.read), std::move(err.read), output);
    if (!streams.pump(&exitWatch, deadlineAfter(timeoutSeconds))) {
        child.signalGroup(SIGTERM);
        streams.pump(&exitWatch, Clock::now() + terminateGrace);
        // Whether the tool went within the grace or not, nothing of its group outlives the run;
        // the unreaped tool still holds the group ID, so the signal reaches only its group.
        child.signalGroup(SIGKILL);
        streams.pump(&exitWatch, Clock::time_point::max());
        child.reap();
        streams.pump(nullptr, Clock::now() + drainAfterExit);
        throw PluginProblem(toolName(executable) + " timed out. Check the system before retrying.");
    }
    output.exitCode = child.reap();
    streams.pump(nullptr, Clock::now() + drainAfterExit);
    return output;
}

std::string runChecked(const fs::path& executable, const std::vector<std::string>& arguments,
                       double timeoutSeconds) {
    Output output = run(executable, arguments, timeoutSeconds, defaultEnvironment());
    if (output.exitCode == 0) {
        return std::move(output.stdoutData);
    }
    // The choice is made on the raw bytes: a standard error of only a line break wins.
    const std::string text = output.stderrData.empty() ? output.stdoutText() : output.stderrText();
    const std::string detail = Text::graphemePrefix(Text::trimmedWhitespace(text), detailLimit);
    throw PluginProblem(toolName(executable) + " failed (" + std::to_string(output.exitCode) +
                        ") \xE2\x80\x94 " + detail);
}

} // namespace vessik::Subprocess

/*
 * Runs a command in a root shell and collects its exit status and both output streams.
 * becomeRoot() changes the ids of the whole process and is separate from runShell(), which starts
 * the shell with whatever ids the process has at that time, so it has to be called first.
 * runShell() connects two pipes to the child, closes its own write ends, drains the read ends and
 * only then waits for the child.
 */
#include "osascript/PrivilegedShell.hpp"

#include "common/Fd.hpp"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace standin::osascript {

namespace {

struct Pipe {
    Fd read, write;
};

// Close-on-exec keeps the pipe ends out of the shell. The copies that dup2 places on descriptors 1
// and 2 do not inherit the flag, so the output still gets through.
std::optional<Pipe> makePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    return Pipe{Fd(fds[0]), Fd(fds[1])};
}

// Ties the action list's init and destroy calls to a scope, so every return path releases it;
// copying is barred because destroy must run once.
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

// Reads both pipes until both are closed, so a child that fills one never blocks on it.
void drain(Fd& out, Fd& err, ShellResult& result) {
    std::array<char, 65536> buffer;
    // A closed end shows up as a negative descriptor, which poll ignores, so the loop goes on with
    // the other pipe alone.
    while (out.get() >= 0 || err.get() >= 0) {
        pollfd fds[2] = {{out.get(), POLLIN, 0}, {err.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        for (int i = 0; i < 2; ++i) {
            // Tests for any event, not just POLLIN: a hang-up without data must also lead to the
            // read that returns 0 and closes the end, or poll would return at once forever.
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
            if (n > 0) {
                (i == 0 ? result.out : result.err).append(buffer.data(), static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                (i == 0 ? out : err).reset();
            }
        }
    }
}

} // namespace

bool becomeRoot() {
    // Replaces the caller's supplementary groups, which a change of user id alone would leave in
    // place.
    const gid_t rootGroups[] = {0};
    return ::setgroups(1, rootGroups) == 0 && ::setresgid(0, 0, 0) == 0 &&
           ::setresuid(0, 0, 0) == 0 && ::getuid() == 0 && ::geteuid() == 0;
}

std::optional<ShellResult> runShell(const std::string& command,
                                    const std::filesystem::path& macRoot) {
    auto out = makePipe();
    auto err = makePipe();
    if (!out || !err) {
        return std::nullopt;
    }
    SpawnActions actions;
    ::posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(actions.get(), out->write.get(), 1);
    ::posix_spawn_file_actions_adddup2(actions.get(), err->write.get(), 2);
    ::posix_spawn_file_actions_addchdir_np(actions.get(), macRoot.c_str());

    // These strings must outlive the spawn call, since the arrays hold pointers into them.
    std::string pathVariable = "PATH=/usr/bin:/bin:/usr/sbin:/sbin";
    std::string rootVariable = "BRAMLET_MAC_ROOT=" + macRoot.string();
    char* environment[] = {pathVariable.data(), rootVariable.data(), nullptr};
    std::string shell = "/bin/sh", dashC = "-c", text = command;
    char* arguments[] = {shell.data(), dashC.data(), text.data(), nullptr};

    pid_t pid = 0;
    if (::posix_spawn(&pid, "/bin/sh", actions.get(), nullptr, arguments, environment) != 0) {
        return std::nullopt;
    }
    // While the parent holds a write end, the read end never reports end of file and drain() would
    // not finish.
    out->write.reset();
    err->write.reset();
    ShellResult result;
    drain(out->read, err->read, result);
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    // An exit with 3 gives 3; a shell ended by signal 9 gives 137.
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return result;
}

} // namespace standin::osascript

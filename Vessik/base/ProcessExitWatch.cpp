#include "Vessik/base/ProcessExitWatch.hpp"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>

#if defined(__linux__) && !defined(BRAMLET_PORTABLE)
#include <sys/syscall.h>
#include <unistd.h>
#elif defined(__APPLE__)
#include <fcntl.h>
#include <sys/event.h>
#include <unistd.h>
#endif

namespace vessik {

namespace {

#if defined(__linux__) && !defined(BRAMLET_PORTABLE)
// A pidfd is readable from the moment the process ends.
// (Through syscall: this C library's pidfd header lacks C linkage for C++.)
int exitDescriptor(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}
#elif defined(__APPLE__)
// Not yet built on a Mac. A kernel queue watching the process for its exit; the queue's own
// descriptor is readable while an event is pending, so it is polled like any other. A child that
// ended before the registration is refused with ESRCH: then there is no descriptor, and
// hasEnded() answers at once.
int exitDescriptor(pid_t pid) {
    const int queue = ::kqueue();
    if (queue < 0) {
        return -1;
    }
    ::fcntl(queue, F_SETFD, FD_CLOEXEC);
    struct kevent change {};
    EV_SET(&change, static_cast<uintptr_t>(pid), EVFILT_PROC, EV_ADD | EV_ONESHOT, NOTE_EXIT, 0,
           nullptr);
    if (::kevent(queue, &change, 1, nullptr, 0, nullptr) != 0) {
        ::close(queue);
        return -1;
    }
    return queue;
}
#else
// POSIX has no descriptor for a process: the owner polls.
int exitDescriptor(pid_t) {
    return -1;
}
#endif

} // namespace

ProcessExitWatch::ProcessExitWatch(pid_t pid) : pid_(pid), fd_(exitDescriptor(pid)) {}

bool ProcessExitWatch::hasEnded() const {
    siginfo_t info{};
    int result = 0;
    do {
        result = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (result < 0 && errno == EINTR);
    // An error (the status is lost, or the child was reaped elsewhere) ends the wait too: the
    // owner's reaping then reports it.
    return result < 0 || info.si_pid == pid_;
}

} // namespace vessik

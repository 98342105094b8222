/*
 * Fetches what a loopback server sends to a chosen local user. A forked child takes on the uid,
 * connects and copies the bytes into a pipe, so the calling process keeps its own identity; the
 * parent collects them until the pipe closes and then checks how the child ended.
 */
#include "tests/support/LoopbackClient.hpp"

#include "tests/support/LoopbackAddress.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bramlet::test {

namespace {

// The child's part: only system calls, as after a fork in a process that may have threads.
[[noreturn]] void readAs(unsigned uid, int port, std::size_t limit, int out) {
    // Groups go first and the uid last, since a process that has given up root may no longer
    // change its groups. Exit code 2 sets this failure apart from a refused connection, which
    // exits with 0.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
        ::setresuid(uid, uid, uid) != 0) {
        ::_exit(2);
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopbackAddress(port);
    // The limit applies to each read, not to the whole transfer. A server silent for five seconds
    // ends the loop with what has come so far.
    const timeval patience{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::_exit(0);
    }
    char buffer[4096];
    for (std::size_t total = 0; total < limit;) {
        const std::size_t wanted = limit - total < sizeof buffer ? limit - total : sizeof buffer;
        const ssize_t n = ::read(fd, buffer, wanted);
        if (n <= 0 || ::write(out, buffer, static_cast<std::size_t>(n)) != n) {
            break;
        }
        total += static_cast<std::size_t>(n);
    }
    ::_exit(0);
}

} // namespace

int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel choose; getsockname then reports its choice.
    sockaddr_in address = loopbackAddress(0);
    socklen_t size = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("no free port on 127.0.0.1");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

std::string readFromLoopback(int port, unsigned uid, std::size_t limit) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipe");
    }
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("no child process");
    }
    if (child == 0) {
        readAs(uid, port, limit, pipe[1]);
    }
    ::close(pipe[1]);
    std::string text;
    char buffer[4096];
    // Ends only when no write end is left open, hence the parent closes its own first. Draining
    // before waitpid matters too: a child blocked on a full pipe would never exit.
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("the client could not become uid " + std::to_string(uid));
    }
    return text;
}

} // namespace bramlet::test

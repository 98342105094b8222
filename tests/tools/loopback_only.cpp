// Runs a program that listens on every address (Qt's VNC platform does) so that it can be
// reached from 127.0.0.1 only, by one user and root:
//   loopback_only <port> <uid> <program> [argument ...]
// The program runs in a network namespace of its own, which has nothing but a loopback
// interface; this process listens on the host's 127.0.0.1:<port> and carries each connection
// to 127.0.0.1:<port> inside the namespace, all on one thread. A connection whose socket the
// kernel says belongs to anyone but <uid> or root is closed at once: the program may serve
// without a password (Qt's VNC platform has none). Needs root (a new network namespace); ends
// with the program, with its exit status.
#include "tests/support/LoopbackAddress.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <net/if.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "loopback_only: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

void bringLoopbackUp() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (fd < 0 || ::ioctl(fd, SIOCGIFFLAGS, &request) != 0) {
        fail("reading the loopback interface");
    }
    request.ifr_flags |= IFF_UP;
    if (::ioctl(fd, SIOCSIFFLAGS, &request) != 0) {
        fail("bringing the loopback interface up");
    }
    ::close(fd);
}

// The owner of the client's end of a connection accepted from `peer` on `local`, asked of the
// kernel through `diagnostics`, a socket-diagnostics netlink socket of the host's namespace.
std::optional<uid_t> clientOwner(int diagnostics, const sockaddr_in& peer,
                                 const sockaddr_in& local) {
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } query{};
    query.header.nlmsg_len = sizeof query;
    query.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    query.header.nlmsg_flags = NLM_F_REQUEST;
    query.request.sdiag_family = AF_INET;
    query.request.sdiag_protocol = IPPROTO_TCP;
    query.request.idiag_states = ~0u;
    // The client's socket: its own address is the peer, its remote end the listening address.
    query.request.id.idiag_sport = peer.sin_port;
    query.request.id.idiag_src[0] = peer.sin_addr.s_addr;
    query.request.id.idiag_dport = local.sin_port;
    query.request.id.idiag_dst[0] = local.sin_addr.s_addr;
    query.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    query.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    if (::send(diagnostics, &query, sizeof query, 0) != static_cast<ssize_t>(sizeof query)) {
        return std::nullopt;
    }
    alignas(nlmsghdr) char answer[8192];
    const ssize_t n = ::recv(diagnostics, answer, sizeof answer, 0);
    const auto* header = reinterpret_cast<const nlmsghdr*>(answer);
    if (n < static_cast<ssize_t>(NLMSG_LENGTH(sizeof(inet_diag_msg))) ||
        header->nlmsg_type != SOCK_DIAG_BY_FAMILY) {
        return std::nullopt;
    }
    return static_cast<const inet_diag_msg*>(NLMSG_DATA(header))->idiag_uid;
}

// One carried connection: the client's end on the host and ours inside the namespace.
struct Connection {
    int outside;
    int inside;
};

std::optional<Connection> connectInside(int outside, int port) {
    const int inside = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = bramlet::test::loopbackAddress(port);
    if (inside < 0 ||
        ::connect(inside, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (inside >= 0) {
            ::close(inside);
        }
        ::close(outside);
        return std::nullopt;
    }
    return Connection{outside, inside};
}

// Moves what is waiting on `from` to `to`; false once either side is closed.
bool pass(int from, int to) {
    char buffer[65536];
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n <= 0) {
        return n < 0 && errno == EINTR;
    }
    for (ssize_t sent = 0; sent < n;) {
        const ssize_t w = ::write(to, buffer + sent, static_cast<size_t>(n - sent));
        if (w <= 0) {
            return false;
        }
        sent += w;
    }
    return true;
}

pid_t program = 0;

void passOn(int signal) {
    ::kill(program, signal);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: loopback_only <port> <uid> <program> [argument ...]\n");
        return 64;
    }
    const int port = std::atoi(argv[1]);
    const auto user = static_cast<uid_t>(std::strtoul(argv[2], nullptr, 10));
    // Made before the namespace changes: the socket stays in the host's namespace.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    const sockaddr_in address = bramlet::test::loopbackAddress(port);
    if (listener < 0 ||
        ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 8) != 0) {
        fail(("listening on 127.0.0.1:" + std::to_string(port)).c_str());
    }
    const int diagnostics = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (diagnostics < 0) {
        fail("opening the socket diagnostics");
    }
    if (::unshare(CLONE_NEWNET) != 0) {
        fail("making a network namespace");
    }
    bringLoopbackUp();

    const pid_t child = ::fork();
    if (child < 0) {
        fail("starting the program");
    }
    if (child == 0) {
        ::execv(argv[3], argv + 3);
        fail(argv[3]);
    }
    std::signal(SIGPIPE, SIG_IGN);
    // An interrupt from the terminal reaches the program too; a termination is passed on. Either
    // way this process ends with the program.
    program = child;
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGTERM, passOn);
    std::signal(SIGHUP, passOn);
    std::vector<Connection> connections;
    for (;;) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::vector<pollfd> watched{{listener, POLLIN, 0}};
        for (const Connection& c : connections) {
            watched.push_back({c.outside, POLLIN, 0});
            watched.push_back({c.inside, POLLIN, 0});
        }
        // Wakes now and then to see whether the program has ended.
        if (::poll(watched.data(), watched.size(), 200) <= 0) {
            continue;
        }
        std::vector<Connection> kept;
        for (std::size_t i = 0; i < connections.size(); ++i) {
            const Connection& c = connections[i];
            const bool open = (watched[1 + 2 * i].revents == 0 || pass(c.outside, c.inside)) &&
                              (watched[2 + 2 * i].revents == 0 || pass(c.inside, c.outside));
            if (open) {
                kept.push_back(c);
            } else {
                ::close(c.outside);
                ::close(c.inside);
            }
        }
        connections = std::move(kept);
        if (watched[0].revents != 0) {
            sockaddr_in peer{};
            socklen_t size = sizeof peer;
            const int outside =
                ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
            if (outside >= 0) {
                const auto owner = clientOwner(diagnostics, peer, address);
                if (!owner || (*owner != user && *owner != 0)) {
                    std::fprintf(stderr, "loopback_only: refused a connection of %s\n",
                                 owner ? ("uid " + std::to_string(*owner)).c_str()
                                       : "an unknown user");
                    ::close(outside);
                } else if (auto connection = connectInside(outside, port)) {
                    connections.push_back(*connection);
                }
            }
        }
    }
}

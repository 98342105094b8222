// A stand-in for an arbitrary platform tool, for the tool runner's tests. It carries out its
// arguments as a list of actions, in order, then exits with status 0:
//
//   out TEXT          write TEXT to standard output        err TEXT      ... to standard error
//   outhex HEX        write the bytes of HEX to stdout     errhex HEX    ... to stderr
//   outsize N         write N bytes to stdout              errsize N     ... to stderr
//   sleep SECONDS     sleep (fractions allowed)
//   ignore-term       ignore SIGTERM from here on
//   grandchild SECONDS PIDFILE
//                     fork a child that keeps both output pipes open, ignores SIGTERM, writes
//                     its pid to PIDFILE and sleeps SECONDS; the stub goes on at once
//   env NAME          write "NAME=<value>\n" or "NAME unset\n" to stdout
//   argv0             write argv[0] and "\n" to stdout
//   pgid              write "<pid> <process group id>\n" to stdout
//   stdin             write the number of bytes read from stdin until end of file, and "\n"
//   raise SIGNAL      end by the signal number SIGNAL
//   exit N            exit with status N at once
//
// It does not link the library under test.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            std::_Exit(101);
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

std::string fromHex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

// A recognisable, non-repeating-per-line pattern so a lost or reordered piece shows.
void writeSized(int fd, unsigned long long count) {
    std::string block(64 * 1024, '\0');
    unsigned long long written = 0;
    while (written < count) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<unsigned long long>(block.size(), count - written));
        for (std::size_t i = 0; i < n; ++i) {
            block[i] = static_cast<char>('a' + (written + i) % 26);
        }
        writeAll(fd, std::string_view(block.data(), n));
        written += n;
    }
}

void sleepSeconds(double seconds) {
    timespec span{};
    span.tv_sec = static_cast<time_t>(seconds);
    span.tv_nsec = static_cast<long>((seconds - static_cast<double>(span.tv_sec)) * 1e9);
    while (::nanosleep(&span, &span) != 0 && errno == EINTR) {
    }
}

[[noreturn]] void usage(const char* what) {
    std::fprintf(stderr, "toolstub: bad arguments near %s\n", what);
    std::_Exit(100);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto need = [&](std::size_t i, std::size_t count) {
        if (i + count >= args.size()) {
            usage(args[i].c_str());
        }
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& action = args[i];
        if (action == "out" || action == "err") {
            need(i, 1);
            writeAll(action == "out" ? 1 : 2, args[++i]);
        } else if (action == "outhex" || action == "errhex") {
            need(i, 1);
            writeAll(action == "outhex" ? 1 : 2, fromHex(args[++i]));
        } else if (action == "outsize" || action == "errsize") {
            need(i, 1);
            writeSized(action == "outsize" ? 1 : 2, std::stoull(args[++i]));
        } else if (action == "sleep") {
            need(i, 1);
            sleepSeconds(std::stod(args[++i]));
        } else if (action == "ignore-term") {
            ::signal(SIGTERM, SIG_IGN);
        } else if (action == "grandchild") {
            need(i, 2);
            const double seconds = std::stod(args[++i]);
            const std::string pidFile = args[++i];
            const pid_t pid = ::fork();
            if (pid < 0) {
                std::_Exit(102);
            }
            if (pid == 0) {
                ::signal(SIGTERM, SIG_IGN);
                FILE* file = std::fopen(pidFile.c_str(), "w");
                if (file) {
                    std::fprintf(file, "%d\n", static_cast<int>(::getpid()));
                    std::fclose(file);
                }
                sleepSeconds(seconds);
                std::_Exit(0);
            }
        } else if (action == "env") {
            need(i, 1);
            const std::string& name = args[++i];
            const char* value = std::getenv(name.c_str());
            writeAll(1, value ? name + "=" + value + "\n" : name + " unset\n");
        } else if (action == "argv0") {
            writeAll(1, std::string(argv[0]) + "\n");
        } else if (action == "pgid") {
            writeAll(1, std::to_string(::getpid()) + " " + std::to_string(::getpgrp()) + "\n");
        } else if (action == "stdin") {
            char buffer[4096];
            unsigned long long total = 0;
            ssize_t count = 0;
            while ((count = ::read(0, buffer, sizeof buffer)) > 0) {
                total += static_cast<unsigned long long>(count);
            }
            writeAll(1, std::to_string(total) + "\n");
        } else if (action == "raise") {
            need(i, 1);
            const int sig = std::stoi(args[++i]);
            ::signal(sig, SIG_DFL);
            ::raise(sig);
            std::_Exit(103);
        } else if (action == "exit") {
            need(i, 1);
            std::_Exit(std::stoi(args[++i]));
        } else {
            usage(action.c_str());
        }
    }
    return 0;
}

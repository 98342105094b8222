// Stands in for the runner where a test needs an event file written in awkward pieces:
//   event_appender <event file> <bytes> <pause ms> [<bytes> <pause ms> ...]
// appends each argument's bytes as they are, one write each, and then waits the pause.
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2 || argc % 2 != 0) {
        return 64;
    }
    const int fd = ::open(argv[1], O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        return 1;
    }
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string_view bytes = argv[i];
        if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[i + 1])));
    }
    ::close(fd);
    return 0;
}

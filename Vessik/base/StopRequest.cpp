/*
 * Creates the stop file with an exclusive open and looks it up by name alone, so a request counts
 * from the moment the file is created, even if write() throws afterwards.
 */
#include "Vessik/base/StopRequest.hpp"

#include "Vessik/base/FileDescriptor.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vessik::StopRequest {

void write(const std::filesystem::path& path) {
    FileDescriptor fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd) {
        if (errno == EEXIST) {
            return; // already asked
        }
        throw std::system_error(errno, std::generic_category(), "Could not write " + path.string());
    }
    std::string_view content = "stop\n";
    // The umask may have cut the mode given to open: under 077 the file starts as 0600.
    if (::fchmod(fd.get(), 0644) != 0) {
        throw std::system_error(errno, std::generic_category(), "Could not write " + path.string());
    }
    // A short write is continued: after 2 of the 5 bytes, "op\n" remains.
    while (!content.empty()) {
        const ssize_t written = ::write(fd.get(), content.data(), content.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw std::system_error(errno, std::generic_category(),
                                    "Could not write " + path.string());
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
}

bool exists(const std::filesystem::path& path) {
    struct stat info {};
    // Any lstat failure, not only a missing name, gives false.
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace vessik::StopRequest

// Fuzzes the ZIP central-directory walk (end-record search, ZIP64 records and extra fields,
// entry names, link targets, ancestor links) with arbitrary archive bytes. The bytes live in an
// anonymous memory file so the walk reads them through a real descriptor, as it reads archives.
#include "Vessik/archive/ZipArchive.hpp"
#include "Vessik/base/PluginProblem.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <system_error>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = ::memfd_create("zip_directory", MFD_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) {
            ::close(fd);
            return 0;
        }
        done += static_cast<std::size_t>(n);
    }
    try {
        (void)vessik::ArchiveScanner::inspectZip("/proc/self/fd/" + std::to_string(fd));
    } catch (const vessik::PluginProblem&) {
    } catch (const std::system_error&) {
    }
    ::close(fd);
    return 0;
}

/*
 * Stores manifest bytes under a digest and later hands them back only if they still hash to it.
 * Reading narrows step by step: link check, open, file type, size, content, digest. The checks
 * after the open use the descriptor, so they concern the very file that is read. Each refusal
 * returns with empty bytes.
 */
#include "Vessik/protocol/ManifestFile.hpp"

#include "Vessik/base/AtomicFile.hpp"
#include "Vessik/base/FileDescriptor.hpp"
#include "Vessik/base/Hashing.hpp"
#include "Vessik/base/Text.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace vessik::ManifestFile {

std::string write(const std::filesystem::path& path, std::string_view bytes) {
    // The digest comes from the bytes in memory, not from reading the file back; if the write
    // throws, no digest is returned.
    AtomicFile::write(path, bytes);
    return Hashing::sha256Hex(bytes);
}

Verified readVerified(const std::filesystem::path& path, std::string_view expectedDigest) {
    Verified result;
    struct stat info {};
    // A failing lstat is not reported here: the open below then fails for a missing path and
    // supplies the errno.
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        result.refusal = Refusal::symbolicLink;
        return result;
    }
    // O_NOFOLLOW catches a link swapped in after the lstat; O_NONBLOCK keeps a FIFO from
    // blocking the open, and fstat refuses anything but a regular file before reading.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        result.error = errno;
        result.refusal = errno == ELOOP ? Refusal::symbolicLink : Refusal::unreadable;
        return result;
    }
    if (::fstat(fd.get(), &info) != 0) {
        result.error = errno;
        result.refusal = Refusal::unreadable;
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.refusal = Refusal::unreadable;
        return result;
    }
    if (static_cast<std::uint64_t>(info.st_size) > maxManifestBytes) {
        result.error = EFBIG;
        result.refusal = Refusal::unreadable;
        return result;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        // A signal can interrupt a read before it delivers data; retrying keeps that from counting
        // as a failure.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            result.error = errno;
            result.refusal = Refusal::unreadable;
            result.bytes.clear();
            return result;
        }
        if (count == 0) {
            break;
        }
        result.bytes.append(buffer, static_cast<std::size_t>(count));
        // The check follows the append, so the string can pass the limit by at most one buffer,
        // 65536 bytes, before it is dropped.
        if (result.bytes.size() > maxManifestBytes) { // it grew after the fstat
            result.error = EFBIG;
            result.refusal = Refusal::unreadable;
            result.bytes.clear();
            return result;
        }
    }
    // Both sides are lowercased, so an upper-case expected digest matches too. An empty file goes
    // through the same comparison.
    if (Text::lowercased(Hashing::sha256Hex(result.bytes)) != Text::lowercased(expectedDigest)) {
        result.refusal = Refusal::digestMismatch;
        result.bytes.clear();
    }
    return result;
}

} // namespace vessik::ManifestFile

#include "Vessik/protocol/ManifestFile.hpp"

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

namespace {

[[noreturn]] void throwErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Removes the temporary file unless it was renamed into place.
class TemporaryName {
public:
    explicit TemporaryName(std::string path) : path_(std::move(path)) {}
    ~TemporaryName() {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    const std::string& path() const { return path_; }
    void release() { path_.clear(); }

private:
    std::string path_;
};

void writeAll(int fd, std::string_view bytes, const std::string& what) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throwErrno(what);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace

std::string write(const std::filesystem::path& path, std::string_view bytes) {
    std::string pattern = path.string() + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    FileDescriptor fd(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd) {
        throwErrno("Could not create " + pattern);
    }
    TemporaryName temporary(name.data());
    writeAll(fd.get(), bytes, "Could not write " + temporary.path());
    if (::close(fd.release()) != 0) {
        throwErrno("Could not write " + temporary.path());
    }
    if (::rename(temporary.path().c_str(), path.c_str()) != 0) {
        throwErrno("Could not write " + path.string());
    }
    temporary.release();
    return Hashing::sha256Hex(bytes);
}

Verified readVerified(const std::filesystem::path& path, std::string_view expectedDigest) {
    Verified result;
    struct stat info {};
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
        if (result.bytes.size() > maxManifestBytes) { // it grew after the fstat
            result.error = EFBIG;
            result.refusal = Refusal::unreadable;
            result.bytes.clear();
            return result;
        }
    }
    if (Text::lowercased(Hashing::sha256Hex(result.bytes)) != Text::lowercased(expectedDigest)) {
        result.refusal = Refusal::digestMismatch;
        result.bytes.clear();
    }
    return result;
}

} // namespace vessik::ManifestFile

/*
 * Replaces a file by filling a uniquely named sibling and renaming it over the target. Mode,
 * content and close must all succeed before the rename, and a failure at any step throws while the
 * guard object unlinks the sibling. The sibling shares the target's folder because rename cannot
 * cross file systems.
 */
#include "Vessik/base/AtomicFile.hpp"

#include "Vessik/base/FileDescriptor.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vessik::AtomicFile {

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
    // An empty path tells the destructor that nothing is left to unlink.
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
        // A write may take only part of the bytes: if 4 of 10 are accepted, the loop goes on with
        // the remaining 6.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace

void write(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
    std::string pattern = path.string() + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkostemp needs a terminated, writable buffer, since it overwrites the six X characters with
    // the name it chose.
    name.push_back('\0');
    FileDescriptor fd(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd) {
        throwErrno("Could not create " + pattern);
    }
    TemporaryName temporary(name.data());
    // mkostemp creates the file as 0600, so only another mode needs setting; fchmod is not subject
    // to the umask.
    if (mode != 0600 && ::fchmod(fd.get(), mode) != 0) {
        throwErrno("Could not write " + temporary.path());
    }
    writeAll(fd.get(), bytes, "Could not write " + temporary.path());
    // Released first so the descriptor's destructor does not close it again; close is checked
    // because it can report a delayed write error.
    if (::close(fd.release()) != 0) {
        throwErrno("Could not write " + temporary.path());
    }
    if (::rename(temporary.path().c_str(), path.c_str()) != 0) {
        throwErrno("Could not write " + path.string());
    }
    temporary.release();
}

} // namespace vessik::AtomicFile

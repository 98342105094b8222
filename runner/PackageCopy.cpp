#include "runner/PackageCopy.hpp"

#include "runner/PlanStep.hpp"

#include "Vessik/base/FileDescriptor.hpp"
#include "Vessik/base/PluginProblem.hpp"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif
#ifdef __APPLE__
#include <sys/clonefile.h>
#endif

namespace kestrane {

namespace fs = std::filesystem;
using vessik::FileDescriptor;

namespace {

// Deeper trees than this are no installer package.
constexpr int maxDepth = 256;

[[noreturn]] void throwErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

[[noreturn]] void throwChanged() {
    throw vessik::PluginProblem(std::string(packageChangedMessage));
}

mode_t plainMode(mode_t mode) {
    return mode & 0777;
}

void copyBytes(int from, int to, const std::string& name) {
#ifdef __linux__
    // A copy-on-write clone where the file system offers one, else an in-kernel copy.
    if (::ioctl(to, FICLONE, from) == 0) {
        return;
    }
    for (;;) {
        const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
        if (copied == 0) {
            return;
        }
        if (copied < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
                break; // nothing was copied yet on these; fall back to reading
            }
            throwErrno("Could not copy " + name);
        }
    }
#endif
    char buffer[1 << 16];
    for (;;) {
        const ssize_t count = ::read(from, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            throwErrno("Could not read " + name);
        }
        if (count == 0) {
            return;
        }
        for (ssize_t done = 0; done < count;) {
            const ssize_t written = ::write(to, buffer + done, static_cast<size_t>(count - done));
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                throwErrno("Could not write the copy of " + name);
            }
            done += written;
        }
    }
}

// `from` is an open regular file; the copy is made new beside nothing else of that name.
void copyFile(int from, const struct stat& info, int toFolder, const char* name) {
#ifdef __APPLE__
    // A clone shares the source's blocks until either side changes (copy-on-write), so a
    // multi-gigabyte installer costs neither time nor space here.
    if (::fclonefileat(from, toFolder, name, 0) == 0) {
        if (::fchmodat(toFolder, name, plainMode(info.st_mode), AT_SYMLINK_NOFOLLOW) != 0) {
            throwErrno(std::string("Could not copy ") + name);
        }
        return;
    }
#endif
    FileDescriptor to(
        ::openat(toFolder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!to) {
        throwErrno(std::string("Could not create the copy of ") + name);
    }
    copyBytes(from, to.get(), name);
    if (::fchmod(to.get(), plainMode(info.st_mode)) != 0) {
        throwErrno(std::string("Could not copy ") + name);
    }
}

void copyFolder(int from, int to, int depth);

void copyEntry(int fromFolder, int toFolder, const char* name, int depth) {
    struct stat info {};
    if (::fstatat(fromFolder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        throwErrno(std::string("Could not examine ") + name);
    }
    if (S_ISLNK(info.st_mode)) {
        std::vector<char> target(static_cast<std::size_t>(info.st_size) + 1);
        const ssize_t length = ::readlinkat(fromFolder, name, target.data(), target.size());
        if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
            throwChanged(); // it changed between the two looks
        }
        target[static_cast<std::size_t>(length)] = '\0';
        if (::symlinkat(target.data(), toFolder, name) != 0) {
            throwErrno(std::string("Could not copy ") + name);
        }
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        FileDescriptor sub(
            ::openat(fromFolder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!sub) {
            throwErrno(std::string("Could not open ") + name);
        }
        if (::mkdirat(toFolder, name, 0700) != 0) {
            throwErrno(std::string("Could not copy ") + name);
        }
        FileDescriptor subCopy(
            ::openat(toFolder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!subCopy) {
            throwErrno(std::string("Could not copy ") + name);
        }
        copyFolder(sub.get(), subCopy.get(), depth + 1);
        ::fchmod(subCopy.get(), plainMode(info.st_mode) | 0700);
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        throwChanged();
    }
    FileDescriptor file(::openat(fromFolder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file) {
        throwErrno(std::string("Could not open ") + name);
    }
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        throwChanged();
    }
    copyFile(file.get(), info, toFolder, name);
}

void copyFolder(int from, int to, int depth) {
    if (depth > maxDepth) {
        errno = ELOOP;
        throwErrno("Could not copy the package");
    }
    // The directory stream takes its own descriptor; `from` stays open for the *at calls.
    DIR* stream = ::fdopendir(::fcntl(from, F_DUPFD_CLOEXEC, 0));
    if (stream == nullptr) {
        throwErrno("Could not read a folder of the package");
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    const int readError = errno;
    ::closedir(stream);
    if (readError != 0) {
        errno = readError;
        throwErrno("Could not read a folder of the package");
    }
    for (const std::string& name : names) {
        copyEntry(from, to, name.c_str(), depth);
    }
}

} // namespace

fs::path copyPackage(const fs::path& givenSource, const fs::path& folder) {
    std::string sourceText = givenSource.string();
    while (sourceText.size() > 1 && sourceText.back() == '/') {
        sourceText.pop_back();
    }
    const fs::path source(sourceText);
    FileDescriptor from(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!from) {
        if (errno == ELOOP) {
            throwChanged();
        }
        throwErrno("Could not open " + source.string());
    }
    FileDescriptor into(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!into) {
        throwErrno("Could not open " + folder.string());
    }
    const std::string name = source.filename().string();
    struct stat info {};
    if (::fstat(from.get(), &info) != 0) {
        throwErrno("Could not examine " + source.string());
    }
    if (S_ISREG(info.st_mode)) {
        copyFile(from.get(), info, into.get(), name.c_str());
    } else if (S_ISDIR(info.st_mode)) {
        if (::mkdirat(into.get(), name.c_str(), 0700) != 0) {
            throwErrno("Could not copy " + source.string());
        }
        FileDescriptor copy(
            ::openat(into.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!copy) {
            throwErrno("Could not copy " + source.string());
        }
        copyFolder(from.get(), copy.get(), 0);
        ::fchmod(copy.get(), plainMode(info.st_mode) | 0700);
    } else {
        throwChanged();
    }
    return folder / name;
}

} // namespace kestrane

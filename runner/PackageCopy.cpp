#include "runner/PackageCopy.hpp"

#include "runner/PlanStep.hpp"

#include "Vessik/base/ByteCountText.hpp"
#include "Vessik/base/FileDescriptor.hpp"
#include "Vessik/base/Limits.hpp"
#include "Vessik/base/Platform.hpp"
#include "Vessik/base/PluginProblem.hpp"
#include "Vessik/batch/PackageStaging.hpp"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#if defined(__linux__) && !defined(BRAMLET_PORTABLE)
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

// Below this length a file system may keep a file's bytes in its own records, with no block of
// their own; above it, a file with under half its length on disk is sparse.
constexpr off_t sparseFromBytes = 1 << 20;

[[noreturn]] void throwErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

[[noreturn]] void throwChanged() {
    throw vessik::PluginProblem(std::string(packageChangedMessage));
}

[[noreturn]] void throwGrew(const std::string& name) {
    throw vessik::PluginProblem(name + " grew while it was copied. " +
                                std::string(packageChangedMessage));
}

mode_t plainMode(mode_t mode) {
    return mode & 0777;
}

// What the copy may still take of its volume: the space free when it began less the headroom,
// counted down by each file before that file is copied, so that no package (however many files
// it holds, however much their holes would grow) fills root's disk.
struct CopyBudget {
    std::int64_t freeBytes = 0;
};

// Both tests come before a byte is copied. No vendor package is sparse, and a copy would write
// out every hole in full.
void requireCopyable(const struct stat& info, CopyBudget& budget, const std::string& name) {
    const std::int64_t length = info.st_size;
    // st_blocks counts 512-byte units on both Linux and macOS.
    const std::int64_t onDisk = static_cast<std::int64_t>(info.st_blocks) * 512;
    if (length > sparseFromBytes && onDisk < length / 2) {
        throw vessik::PluginProblem(name + " is a sparse file (" + vessik::formatFileSize(onDisk) +
                                    " of its " + vessik::formatFileSize(length) +
                                    " on disk), which no installer package is. Nothing was "
                                    "installed.");
    }
    if (!vessik::PackageStaging::hasRoomToCopy(length, budget.freeBytes)) {
        throw vessik::PluginProblem(
            "Not enough free space to check " + name + ": its copy takes " +
            vessik::formatFileSize(length) + ", " +
            vessik::formatFileSize(std::max<std::int64_t>(budget.freeBytes, 0)) + " are free and " +
            vessik::formatFileSize(vessik::PluginConstants::diskHeadroomBytes) +
            " must stay free. Nothing was installed.");
    }
    budget.freeBytes -= length;
}

void writeAt(int to, const char* bytes, std::size_t count, off_t offset, const std::string& name) {
    for (std::size_t done = 0; done < count;) {
        const ssize_t written =
            ::pwrite(to, bytes + done, count - done, offset + static_cast<off_t>(done));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throwErrno("Could not write the copy of " + name);
        }
        done += static_cast<std::size_t>(written);
    }
}

// Copies `size` bytes, the length the file had when it was opened, and refuses a file that has
// more: a copy that followed a growing file would have no end. A file that shrank leaves a
// shorter copy, which its content hash refuses.
void copyBytes(int from, int to, off_t size, const std::string& name) {
    off_t done = 0;
#if defined(__linux__) && !defined(BRAMLET_PORTABLE)
    // A copy-on-write clone where the file system offers one, else an in-kernel copy.
    if (::ioctl(to, FICLONE, from) == 0) {
        struct stat clone {};
        if (::fstat(to, &clone) != 0) {
            throwErrno("Could not copy " + name);
        }
        if (clone.st_size > size) {
            throwGrew(name);
        }
        return;
    }
    while (done < size) {
        off_t in = done;
        off_t out = done;
        const ssize_t copied =
            ::copy_file_range(from, &in, to, &out, static_cast<std::size_t>(size - done), 0);
        if (copied > 0) {
            done += copied;
            continue;
        }
        if (copied < 0 && errno == EINTR) {
            continue;
        }
        if (copied == 0 || errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
            errno == EOPNOTSUPP) {
            break; // the reads below go on from where this ended
        }
        throwErrno("Could not copy " + name);
    }
#endif
    char buffer[1 << 16];
    while (done < size) {
        const auto wanted = static_cast<std::size_t>(std::min<off_t>(sizeof buffer, size - done));
        const ssize_t count = ::pread(from, buffer, wanted, done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            throwErrno("Could not read " + name);
        }
        if (count == 0) {
            break;
        }
        writeAt(to, buffer, static_cast<std::size_t>(count), done, name);
        done += count;
    }
    char probe = 0;
    if (::pread(from, &probe, 1, size) > 0) {
        throwGrew(name);
    }
}

// `from` is an open regular file; the copy is made new beside nothing else of that name.
void copyFile(int from, const struct stat& info, int toFolder, const char* name,
              CopyBudget& budget) {
    requireCopyable(info, budget, name);
#ifdef __APPLE__
    // A clone shares the source's blocks until either side changes (copy-on-write), so a
    // multi-gigabyte installer costs neither time nor space here. Not yet built on a Mac.
    if (::fclonefileat(from, toFolder, name, 0) == 0) {
        struct stat clone {};
        if (::fstatat(toFolder, name, &clone, AT_SYMLINK_NOFOLLOW) != 0) {
            throwErrno(std::string("Could not copy ") + name);
        }
        if (clone.st_size > info.st_size) {
            throwGrew(name);
        }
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
    copyBytes(from, to.get(), info.st_size, name);
    if (::fchmod(to.get(), plainMode(info.st_mode)) != 0) {
        throwErrno(std::string("Could not copy ") + name);
    }
}

void copyFolder(int from, int to, int depth, CopyBudget& budget);

void copyEntry(int fromFolder, int toFolder, const char* name, int depth, CopyBudget& budget) {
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
        copyFolder(sub.get(), subCopy.get(), depth + 1, budget);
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
    copyFile(file.get(), info, toFolder, name, budget);
}

void copyFolder(int from, int to, int depth, CopyBudget& budget) {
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
        copyEntry(from, to, name.c_str(), depth, budget);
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
    CopyBudget budget{vessik::Platform::availableCapacity(folder)};
    if (S_ISREG(info.st_mode)) {
        copyFile(from.get(), info, into.get(), name.c_str(), budget);
    } else if (S_ISDIR(info.st_mode)) {
        if (::mkdirat(into.get(), name.c_str(), 0700) != 0) {
            throwErrno("Could not copy " + source.string());
        }
        FileDescriptor copy(
            ::openat(into.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!copy) {
            throwErrno("Could not copy " + source.string());
        }
        copyFolder(from.get(), copy.get(), 0, budget);
        ::fchmod(copy.get(), plainMode(info.st_mode) | 0700);
    } else {
        throwChanged();
    }
    return folder / name;
}

} // namespace kestrane

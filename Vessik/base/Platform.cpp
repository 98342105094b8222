#include "Vessik/base/Platform.hpp"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <pwd.h>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#if defined(__APPLE__) && !defined(BRAMLET_SIMULATED_MAC)
#include <CoreFoundation/CoreFoundation.h>
#include <sys/mount.h>
#else
#include <sys/statvfs.h>
#endif

namespace vessik::Platform {
namespace fs = std::filesystem;

namespace {

std::mutex overrideLock;
std::optional<fs::path> overrideRoot;

const fs::path& environmentRoot() {
    static const fs::path root = [] {
#ifdef BRAMLET_SIMULATED_MAC
        const char* value = std::getenv("BRAMLET_MAC_ROOT");
        return fs::path(value && *value ? value : BRAMLET_DEFAULT_MAC_ROOT);
#else
        return fs::path("/");
#endif
    }();
    return root;
}

std::int64_t clampedProduct(std::uint64_t blocks, std::uint64_t blockSize) {
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (blockSize != 0 && blocks > largest / blockSize) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(blocks * blockSize);
}

#if defined(__APPLE__) && !defined(BRAMLET_SIMULATED_MAC)

// Not yet built on a Mac. What the volume would free for something the user asked for (purgeable
// space counted), as its own resource value.
std::optional<std::int64_t> capacityForImportantUsage(const fs::path& anyItem) {
    const std::string path = anyItem.string();
    const CFURLRef url = ::CFURLCreateFromFileSystemRepresentation(
        kCFAllocatorDefault, reinterpret_cast<const UInt8*>(path.data()),
        static_cast<CFIndex>(path.size()), false);
    if (!url) {
        return std::nullopt;
    }
    CFTypeRef value = nullptr;
    const bool found = ::CFURLCopyResourcePropertyForKey(
        url, kCFURLVolumeAvailableCapacityForImportantUsageKey, &value, nullptr);
    ::CFRelease(url);
    std::optional<std::int64_t> capacity;
    std::int64_t number = 0;
    if (found && value && ::CFGetTypeID(value) == ::CFNumberGetTypeID() &&
        ::CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &number)) {
        capacity = number;
    }
    if (value) {
        ::CFRelease(value);
    }
    return capacity;
}

// Not yet built on a Mac. statfs, not statvfs: Darwin's statvfs counts blocks in 32 bits.
std::int64_t fileSystemFreeSize(const fs::path& anyItem) {
    struct statfs info {};
    if (::statfs(anyItem.c_str(), &info) != 0) {
        throw std::system_error(errno, std::generic_category(), anyItem.string());
    }
    return clampedProduct(info.f_bavail, info.f_bsize);
}

#endif

} // namespace

fs::path macRoot() {
    std::lock_guard guard(overrideLock);
    return overrideRoot ? *overrideRoot : environmentRoot();
}

fs::path macPath(std::string_view macosAbsolutePath) {
#ifdef BRAMLET_SIMULATED_MAC
    std::string_view relative = macosAbsolutePath;
    while (!relative.empty() && relative.front() == '/') {
        relative.remove_prefix(1);
    }
    return macRoot() / fs::path(std::string(relative));
#else
    return fs::path(std::string(macosAbsolutePath));
#endif
}

fs::path homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) {
        return fs::path(home);
    }
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
        return fs::path(entry->pw_dir);
    }
    return macPath("/var/empty");
}

std::optional<fs::path> homeDirectoryOf(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        return std::nullopt;
    }
#ifdef BRAMLET_SIMULATED_MAC
    if (!found->pw_name || !*found->pw_name) {
        return std::nullopt;
    }
    return macPath("/Users/" + std::string(found->pw_name));
#else
    if (!found->pw_dir || !*found->pw_dir) {
        return std::nullopt;
    }
    return fs::path(found->pw_dir);
#endif
}

fs::path temporaryDirectory() {
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) {
        return fs::path(tmp);
    }
#if defined(__APPLE__) && !defined(BRAMLET_SIMULATED_MAC)
    // Not yet built on a Mac. The user's own temporary folder, which TMPDIR normally names.
    if (const std::size_t size = ::confstr(_CS_DARWIN_USER_TEMP_DIR, nullptr, 0); size > 0) {
        std::string folder(size, '\0');
        if (::confstr(_CS_DARWIN_USER_TEMP_DIR, folder.data(), size) == size) {
            folder.resize(size - 1);
            return fs::path(folder);
        }
    }
#endif
    return macPath("/tmp");
}

PathText::LetterCase letterCaseOfNames(const fs::path& anyItem) {
#ifdef __APPLE__
    // Not yet built on a Mac. APFS and HFS+ each come in both forms, so the volume is asked.
    return ::pathconf(anyItem.c_str(), _PC_CASE_SENSITIVE) == 0 ? PathText::LetterCase::ignored
                                                                : PathText::LetterCase::significant;
#else
    // The simulated Mac lies on a Linux file system, which tells letter case apart.
    (void)anyItem;
    return PathText::LetterCase::significant;
#endif
}

#if defined(__APPLE__) && !defined(BRAMLET_SIMULATED_MAC)

std::int64_t availableCapacity(const fs::path& anyItem) {
    const VolumeCapacity volume{capacityForImportantUsage(anyItem), std::nullopt};
    return chooseCapacity(volume, [&] { return fileSystemFreeSize(anyItem); });
}

#else

std::int64_t availableCapacity(const fs::path& anyItem) {
    // statvfs answers for the volume here: the blocks free to an unprivileged user are its plain
    // available capacity; there is no separate figure for important usage.
    struct statvfs info {};
    if (::statvfs(anyItem.c_str(), &info) != 0) {
        throw std::system_error(errno, std::generic_category(), anyItem.string());
    }
    const VolumeCapacity volume{std::nullopt, clampedProduct(info.f_bavail, info.f_frsize)};
    return chooseCapacity(volume, [&] { return clampedProduct(info.f_bavail, info.f_frsize); });
}

#endif

std::int64_t chooseCapacity(const VolumeCapacity& volume,
                            const std::function<std::int64_t()>& fileSystemFreeSize) {
    if (volume.importantUsage && *volume.importantUsage > 0) {
        return *volume.importantUsage;
    }
    if (volume.available) {
        return *volume.available;
    }
    return fileSystemFreeSize();
}

void setMacRootForTesting(std::optional<fs::path> root) {
    std::lock_guard guard(overrideLock);
    overrideRoot = std::move(root);
}

} // namespace vessik::Platform

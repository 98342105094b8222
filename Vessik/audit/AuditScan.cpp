#include "Vessik/audit/VendorDirectory.hpp"
#include "Vessik/audit/internal/AuditSteps.hpp"
#include "Vessik/base/ByteCounts.hpp"
#include "Vessik/base/FileDescriptor.hpp"
#include "Vessik/base/FileExtensions.hpp"
#include "Vessik/base/PathText.hpp"
#include "Vessik/base/Text.hpp"
#include "Vessik/base/Versioning.hpp"
#include "Vessik/inspection/MachOInspector.hpp"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace vessik::PluginAuditor {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using Directory = std::unique_ptr<DIR, DirCloser>;

Date dateOf(const struct timespec& time) {
    return Date::fromUnixSeconds(static_cast<double>(time.tv_sec) +
                                 static_cast<double>(time.tv_nsec) / 1e9);
}

Date dateOf(const struct statx_timestamp& time) {
    return Date::fromUnixSeconds(static_cast<double>(time.tv_sec) +
                                 static_cast<double>(time.tv_nsec) / 1e9);
}

// The folder opened for listing, never through a link at its own name.
Directory openFolder(const std::string& path, bool followLink) {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    FileDescriptor fd(::open(path.c_str(), flags));
    if (!fd) {
        return nullptr;
    }
    Directory dir(::fdopendir(fd.get()));
    if (dir) {
        fd.release(); // the DIR owns it now
    }
    return dir;
}

// The entry names of a folder in byte order, "." and ".." left out, so the walk and with it
// the representative copy of a plug-in do not depend on the file system's listing order.
std::vector<std::string> sortedEntryNames(DIR* dir) {
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::optional<std::string> realPathOf(const std::filesystem::path& path) {
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) {
        return std::nullopt;
    }
    return std::string(resolved);
}

void walk(const std::string& folder, PlugInFormat format, InstallScope scope, int depth,
          std::vector<FoundBundle>& out) {
    // The root itself may be reached through a link (a linked plug-in folder); below it no link
    // is followed, which openFolder enforces again for an entry swapped for one after its lstat.
    const Directory dir = openFolder(folder, depth == 0);
    if (!dir) {
        return;
    }
    const std::string_view wantedExtension = bundleExtension(format);
    for (const std::string& name : sortedEntryNames(dir.get())) {
        if (name.front() == '.') {
            continue;
        }
        const std::string path = folder + "/" + name;
        struct stat info {};
        if (::fstatat(::dirfd(dir.get()), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(info.st_mode)) {
            continue; // links, plain files and whatever cannot be looked at
        }
        const std::string_view rawExtension = PathText::pathExtension(name);
        const std::string extension =
            rawExtension.empty() ? std::string() : "." + Text::lowercased(rawExtension);
        if (extension == wantedExtension) {
            out.push_back({path, format, scope});
            continue;
        }
        if (depth > 1 || PluginConstants::bundleExtensions().count(extension) != 0) {
            continue;
        }
        walk(path, format, scope, depth + 1, out);
    }
}

// The bundle open as `bundleFd` (O_PATH is enough): see bundleSizeAndDates.
SizeAndDates sizeAndDatesAt(int bundleFd) {
    SizeAndDates result;
    // No date of addition to the parent folder is kept here, so the creation (birth) time
    // stands for it, as it does where that date is unknown.
    struct statx own {};
    if (::statx(bundleFd, "", AT_EMPTY_PATH, STATX_BTIME | STATX_MTIME, &own) == 0) {
        if ((own.stx_mask & STATX_BTIME) != 0) {
            result.dateAdded = dateOf(own.stx_btime);
        }
        if ((own.stx_mask & STATX_MTIME) != 0) {
            result.dateModified = dateOf(own.stx_mtime);
        }
    }
    // Depth first with a list of pending folders (relative to the bundle) rather than recursion,
    // so a deep tree costs neither stack nor more than one open folder at a time. Links are
    // looked at, not followed.
    std::vector<std::string> pending{"."};
    while (!pending.empty()) {
        const std::string folder = std::move(pending.back());
        pending.pop_back();
        FileDescriptor fd(
            ::openat(bundleFd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const Directory dir(fd ? ::fdopendir(fd.get()) : nullptr);
        if (!dir) {
            continue;
        }
        fd.release(); // the DIR owns it now
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            struct stat info {};
            if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
                continue;
            }
            if (S_ISREG(info.st_mode)) {
                result.sizeBytes = saturatingAdd(result.sizeBytes,
                                                 static_cast<std::int64_t>(info.st_blocks) * 512);
            } else if (S_ISDIR(info.st_mode)) {
                pending.push_back(folder == "." ? std::string(name)
                                                : folder + "/" + std::string(name));
            }
            const Date modified = dateOf(info.st_mtim);
            if (!result.dateModified || *result.dateModified < modified) {
                result.dateModified = modified;
            }
        }
    }
    return result;
}

} // namespace

std::vector<ScanRoot> defaultScanRoots() {
    std::vector<ScanRoot> roots;
    for (const PlugInFormat format : allPlugInFormats) {
        roots.push_back({format, InstallScope::system, systemFolder(format)});
        roots.push_back({format, InstallScope::user, userFolder(format)});
    }
    return roots;
}

void scanFolder(const std::filesystem::path& folder, PlugInFormat format, InstallScope scope,
                int depth, std::vector<FoundBundle>& out) {
    walk(withoutTrailingSlashes(folder.string()), format, scope, depth, out);
}

std::vector<RawBundle> readBundles(const std::vector<FoundBundle>& found) {
    std::vector<RawBundle> bundles(found.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        try {
            for (std::size_t i = next++; i < found.size(); i = next++) {
                bundles[i] = readBundle(found[i].path, found[i].format, found[i].scope);
            }
        } catch (...) {
            failed = true; // only memory can run out here
        }
    };
    // One thread per 64 bundles, at most eight: small lists are read on the caller's thread.
    const std::size_t extra = std::min<std::size_t>(
        {found.size() / 64, std::max(1u, std::thread::hardware_concurrency()) - 1, 7});
    {
        std::vector<std::jthread> helpers;
        helpers.reserve(extra);
        try {
            for (std::size_t i = 0; i < extra; ++i) {
                helpers.emplace_back(work);
            }
        } catch (const std::system_error&) {
            // No more threads to be had: those started and this one share the rest.
        }
        work();
    } // joins the helpers
    if (failed) {
        throw std::bad_alloc();
    }
    return bundles;
}

RawBundle readBundle(const std::filesystem::path& bundle, PlugInFormat format, InstallScope scope) {
    RawBundle raw;
    // One descriptor for the bundle: everything inside is opened relative to it, and the
    // Info.plist is read and parsed once for all its values. The walk hands over no links, and
    // a bundle that is one reads as empty.
    const FileDescriptor folder(
        ::open(bundle.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    constexpr std::string_view keys[] = {"CFBundleShortVersionString", "CFBundleVersion",
                                         "CFBundleIdentifier", "CFBundleExecutable"};
    std::vector<std::optional<std::string>> values(std::size(keys));
    if (folder) {
        values = Versioning::infoPlistValues(folder.get(), keys);
    }
    raw.version = values[0] ? std::move(values[0]) : std::move(values[1]);
    raw.bundleID = std::move(values[2]);
    const std::string_view folderName = PathText::lastPathComponent(bundle.native());
    const std::string_view extension = PathText::pathExtension(folderName);
    raw.name = std::string(
        folderName.substr(0, folderName.size() - (extension.empty() ? 0 : extension.size() + 1)));
    const SizeAndDates sizeAndDates = folder ? sizeAndDatesAt(folder.get()) : SizeAndDates{};
    raw.location = {.format = format,
                    .scope = scope,
                    .path = withoutTrailingSlashes(bundle.string()),
                    .version = raw.version,
                    .architecture =
                        folder ? MachOInspector::bundleArchitecture(folder.get(), values[3])
                               : BinaryArchitecture::unknown,
                    .dateAdded = sizeAndDates.dateAdded,
                    .dateModified = sizeAndDates.dateModified,
                    .sizeBytes = sizeAndDates.sizeBytes};
    return raw;
}

SizeAndDates bundleSizeAndDates(const std::filesystem::path& bundle) {
    const FileDescriptor folder(
        ::open(bundle.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return folder ? sizeAndDatesAt(folder.get()) : SizeAndDates{};
}

std::vector<AuditedPlugin> scan(const std::vector<ScanRoot>& roots,
                                const VendorDirectory& vendors) {
    try {
        std::vector<std::optional<std::string>> realPaths;
        realPaths.reserve(roots.size());
        for (const ScanRoot& root : roots) {
            realPaths.push_back(realPathOf(root.url));
        }
        std::vector<FoundBundle> found;
        for (std::size_t i = 0; i < roots.size(); ++i) {
            const ScanRoot& root = roots[i];
            bool sameAsSystemRoot = false;
            for (std::size_t j = 0; j < roots.size() && root.scope == InstallScope::user; ++j) {
                sameAsSystemRoot =
                    sameAsSystemRoot ||
                    (roots[j].scope == InstallScope::system && roots[j].format == root.format &&
                     realPaths[i] && realPaths[i] == realPaths[j]);
            }
            if (sameAsSystemRoot) {
                continue; // the system copies would be listed again, as user copies
            }
            scanFolder(root.url, root.format, root.scope, 0, found);
        }
        std::vector<RawBundle> bundles = readBundles(found);
        // The walk's list is not needed once every bundle is read; a large scan's peak is the
        // grouping, which should not hold it as well.
        std::vector<FoundBundle>().swap(found);
        return groupBundles(std::move(bundles), vendors);
    } catch (...) {
        // Only memory can run out here; an audit that cannot finish lists nothing.
        return {};
    }
}

} // namespace vessik::PluginAuditor

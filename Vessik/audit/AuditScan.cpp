#include "Vessik/audit/VendorDirectory.hpp"
#include "Vessik/audit/internal/AuditSteps.hpp"
#include "Vessik/base/ByteCounts.hpp"
#include "Vessik/base/FileDescriptor.hpp"
#include "Vessik/base/FileExtensions.hpp"
#include "Vessik/base/FolderEntries.hpp"
#include "Vessik/base/ItemDates.hpp"
#include "Vessik/base/PathText.hpp"
#include "Vessik/base/Text.hpp"
#include "Vessik/base/Versioning.hpp"
#include "Vessik/inspection/MachOInspector.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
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
#include <unordered_set>
#include <utility>

namespace vessik::PluginAuditor {

namespace {

// The folder opened for listing, never through a link at its own name.
FileDescriptor openFolder(int at, const char* path, bool followLink) {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    return FileDescriptor(::openat(at, path, flags));
}

struct FolderEntry {
    std::string name;
    unsigned char type;
};

// The entries of a folder in byte order of their names, "." and ".." left out, so the walk and
// with it the representative copy of a plug-in do not depend on the file system's listing order.
std::vector<FolderEntry> sortedEntries(int folderFd) {
    std::vector<FolderEntry> entries;
    FolderEntries listing(folderFd);
    while (const std::optional<FolderEntries::Entry> entry = listing.next()) {
        entries.push_back({std::string(entry->name), entry->type});
    }
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

// Whether the entry is a folder itself, not a link to one; the listing's type where the file
// system gives it, a stat where not.
bool isPlainFolder(int folderFd, const std::string& name, unsigned char type) {
    if (type != DT_UNKNOWN) {
        return type == DT_DIR;
    }
    struct stat info {};
    return ::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(info.st_mode);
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

// Whether the real path `path` is the real path `folder` or lies inside it.
bool isWithin(std::string_view path, std::string_view folder) {
    return path.starts_with(folder) &&
           (path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/');
}

// A root's bundles in the found list, and the real path its own path stands for.
struct WalkedRoot {
    std::size_t first = 0;
    std::size_t end = 0;
    std::size_t pathLength =
        0; // of the walked path, which every bundle path found in it starts with
    std::string realPath;
};

// Keeps the first copy of each bundle that two overlapping roots both reached. Nothing below a
// root is reached through a link, so a bundle's real path is its root's with the rest appended.
void keepFirstOfEachRealPath(std::vector<FoundBundle>& found,
                             const std::vector<WalkedRoot>& walked) {
    std::unordered_set<std::string> seen;
    std::size_t kept = 0;
    for (const WalkedRoot& root : walked) {
        for (std::size_t i = root.first; i < root.end; ++i) {
            if (!seen.insert(root.realPath + found[i].path.substr(root.pathLength)).second) {
                continue;
            }
            if (kept != i) {
                found[kept] = std::move(found[i]);
            }
            ++kept;
        }
    }
    found.resize(kept);
}

void walk(const std::string& folder, PlugInFormat format, InstallScope scope, int depth,
          std::vector<FoundBundle>& out) {
    // The root itself may be reached through a link (a linked plug-in folder); below it no link
    // is followed, which openFolder enforces again for an entry swapped for one after listing.
    const FileDescriptor dir = openFolder(AT_FDCWD, folder.c_str(), depth == 0);
    if (!dir) {
        return;
    }
    const std::string_view wantedExtension = bundleExtension(format);
    for (const FolderEntry& entry : sortedEntries(dir.get())) {
        const std::string& name = entry.name;
        if (name.front() == '.' || !isPlainFolder(dir.get(), name, entry.type)) {
            continue; // hidden entries, links, plain files and whatever cannot be looked at
        }
        const std::string path = folder + "/" + name;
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

// The bundle itself, never through a link. Opened for reading, so that its own listing needs no
// second descriptor; a bundle that may be searched but not listed is opened to search only.
FileDescriptor openBundle(const char* path) {
    FileDescriptor fd(::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd && errno == EACCES) {
        fd = openFolderToSearch(path, O_NOFOLLOW);
    }
    return fd;
}

// The bundle open as `bundleFd` (by openBundle): see bundleSizeAndDates.
SizeAndDates sizeAndDatesAt(int bundleFd) {
    SizeAndDates result;
    const ItemDates own = itemDatesAt(bundleFd);
    result.dateAdded = own.added;
    result.dateModified = own.modified;
    // Depth first with a list of pending folders (relative to the bundle) rather than recursion,
    // so a deep tree costs neither stack nor more than one open folder at a time. Links are
    // looked at, not followed.
    std::vector<std::string> pending{"."};
    while (!pending.empty()) {
        const std::string folder = std::move(pending.back());
        pending.pop_back();
        FileDescriptor opened;
        if (folder != ".") {
            opened = openFolder(bundleFd, folder.c_str(), false);
            if (!opened) {
                continue;
            }
        }
        const int dir = folder == "." ? bundleFd : opened.get();
        FolderEntries listing(dir);
        while (const std::optional<FolderEntries::Entry> entry = listing.next()) {
            const std::string_view name = entry->name;
            struct stat info {};
            if (::fstatat(dir, name.data(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                continue;
            }
            if (S_ISREG(info.st_mode)) {
                result.sizeBytes = saturatingAdd(result.sizeBytes,
                                                 static_cast<std::int64_t>(info.st_blocks) * 512);
            } else if (S_ISDIR(info.st_mode)) {
                pending.push_back(folder == "." ? std::string(name)
                                                : folder + "/" + std::string(name));
            }
            const Date modified = modificationDate(info);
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

BundleBlocks readBundles(std::vector<FoundBundle> found) {
    BundleBlocks blocks((found.size() + bundlesPerBlock - 1) / bundlesPerBlock);
    for (std::size_t block = 0; block < blocks.size(); ++block) {
        blocks[block].resize(std::min(bundlesPerBlock, found.size() - block * bundlesPerBlock));
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        try {
            for (std::size_t i = next++; i < found.size(); i = next++) {
                blocks[i / bundlesPerBlock][i % bundlesPerBlock] = readBundle(std::move(found[i]));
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
    // The list goes now: a parameter lives until the caller's whole expression ends, and that
    // is the grouping here.
    std::vector<FoundBundle>().swap(found);
    if (failed) {
        throw std::bad_alloc();
    }
    return blocks;
}

RawBundle readBundle(FoundBundle found) {
    RawBundle raw;
    // One descriptor for the bundle: everything inside is opened relative to it, and the
    // Info.plist is read and parsed once for all its values. The walk hands over no links, and
    // a bundle that is one reads as empty.
    const FileDescriptor folder = openBundle(found.path.c_str());
    constexpr std::string_view keys[] = {"CFBundleShortVersionString", "CFBundleVersion",
                                         "CFBundleIdentifier", "CFBundleExecutable"};
    std::vector<std::optional<std::string>> values(std::size(keys));
    if (folder) {
        values = Versioning::infoPlistValues(folder.get(), keys);
    }
    raw.bundleID = std::move(values[2]);
    const SizeAndDates sizeAndDates = folder ? sizeAndDatesAt(folder.get()) : SizeAndDates{};
    raw.location = {.format = found.format,
                    .scope = found.scope,
                    .path = withoutTrailingSlashes(std::move(found.path)),
                    .version = values[0] ? std::move(values[0]) : std::move(values[1]),
                    .architecture =
                        folder ? MachOInspector::bundleArchitecture(folder.get(), values[3])
                               : BinaryArchitecture::unknown,
                    .dateAdded = sizeAndDates.dateAdded,
                    .dateModified = sizeAndDates.dateModified,
                    .sizeBytes = sizeAndDates.sizeBytes};
    const std::string_view folderName = PathText::lastPathComponent(raw.location.path);
    const std::string_view extension = PathText::pathExtension(folderName);
    raw.name = std::string(
        folderName.substr(0, folderName.size() - (extension.empty() ? 0 : extension.size() + 1)));
    return raw;
}

SizeAndDates bundleSizeAndDates(const std::filesystem::path& bundle) {
    const FileDescriptor folder = openBundle(bundle.c_str());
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
        std::vector<WalkedRoot> walked;
        bool overlapping = false;
        for (std::size_t i = 0; i < roots.size(); ++i) {
            const ScanRoot& root = roots[i];
            if (!realPaths[i]) {
                continue; // missing: nothing to list
            }
            bool insideSystemRoot = false;
            for (std::size_t j = 0; j < roots.size() && root.scope == InstallScope::user; ++j) {
                insideSystemRoot =
                    insideSystemRoot ||
                    (roots[j].scope == InstallScope::system && roots[j].format == root.format &&
                     realPaths[j] && isWithin(*realPaths[i], *realPaths[j]));
            }
            if (insideSystemRoot) {
                continue; // the system copies would be listed again, as user copies
            }
            for (std::size_t j = 0; j < i; ++j) {
                overlapping = overlapping || (roots[j].format == root.format && realPaths[j] &&
                                              (isWithin(*realPaths[i], *realPaths[j]) ||
                                               isWithin(*realPaths[j], *realPaths[i])));
            }
            const std::string path = withoutTrailingSlashes(root.url.string());
            const std::size_t first = found.size();
            walk(path, root.format, root.scope, 0, found);
            walked.push_back({first, found.size(), path.size(), *realPaths[i]});
        }
        if (overlapping) {
            keepFirstOfEachRealPath(found, walked);
        }
        return groupBundles(readBundles(std::move(found)), vendors);
    } catch (...) {
        // Only memory can run out here; an audit that cannot finish lists nothing.
        return {};
    }
}

} // namespace vessik::PluginAuditor

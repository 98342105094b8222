/*
 * Walks a tree, reporting entries through callbacks, and works out where a path really lies.
 * walkTree examines the top and hands it to walkEntry, which calls itself for the sorted names
 * from folderNames; errors go to the sink and the walk continues with the next entry.
 * requireInsideMacRoot rests on resolvedPath, which also copes with paths that don't exist yet.
 */
#include "common/FileSystem.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <vector>

namespace standin {
namespace fs = std::filesystem;

namespace {

std::vector<std::string> folderNames(const fs::path& folder, int& error) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        error = errno;
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    ::closedir(dir);
    error = 0;
    // Sorting makes the visiting order independent of the order the file system returns.
    std::sort(names.begin(), names.end());
    return names;
}

void walkEntry(const fs::path& path, const struct stat& st, const WalkOptions& options,
               const WalkVisitor& visit, const WalkErrorSink& onError) {
    // A link's own lstat isn't a folder, so the recursion doesn't enter linked folders.
    if (!options.recursive || !S_ISDIR(st.st_mode)) {
        visit(path, st);
        return;
    }
    if (!options.foldersLast) {
        visit(path, st);
    }
    int error = 0;
    for (const auto& name : folderNames(path, error)) {
        const fs::path child = path / name;
        struct stat childStat {};
        if (::lstat(child.c_str(), &childStat) != 0) {
            onError(child, errno);
            continue;
        }
        walkEntry(child, childStat, options, visit, onError);
    }
    // folderNames sets error before the loop starts. A folder that can't be opened gives no names,
    // is reported here and, with foldersLast, is still visited.
    if (error != 0) {
        onError(path, error);
    }
    if (options.foldersLast) {
        visit(path, st);
    }
}

} // namespace

void walkTree(const fs::path& top, const WalkOptions& options, const WalkVisitor& visit,
              const WalkErrorSink& onError) {
    struct stat st {};
    const int rc = options.recursive ? ::lstat(top.c_str(), &st) : ::stat(top.c_str(), &st);
    if (rc != 0) {
        onError(top, errno);
        return;
    }
    walkEntry(top, st, options, visit, onError);
}

fs::path resolvedPath(const fs::path& path, bool followLast) {
    const fs::path absolute = fs::absolute(path).lexically_normal();
    std::error_code ec;
    if (followLast) {
        if (auto real = fs::canonical(absolute, ec); !ec) {
            return real;
        }
    }
    // With only /a existing, /a/b/c starts as /a/b plus c, then becomes /a plus b/c, which
    // resolves to the real path of /a followed by b/c.
    fs::path existing = absolute.has_filename() ? absolute.parent_path() : absolute;
    fs::path rest = absolute.has_filename() ? absolute.filename() : fs::path();
    while (true) {
        if (auto real = fs::canonical(existing, ec); !ec) {
            return (real / rest).lexically_normal();
        }
        if (existing == existing.root_path()) {
            return absolute;
        }
        rest = existing.filename() / rest;
        existing = existing.parent_path();
    }
}

void requireInsideMacRoot(const Context& context, const fs::path& path, bool followLast) {
    std::error_code ec;
    // The root is resolved too, so that both sides of the comparison are real paths. If it can't
    // be resolved, the path is refused.
    const fs::path root = fs::canonical(context.macRoot(), ec);
    if (!ec && isInside(resolvedPath(path, followLast), root)) {
        return;
    }
    fail(context, 1, path.string() + ": outside the simulated Mac " + context.macRoot().string());
}

std::string macErrorText(int error) {
    switch (error) {
    // glibc words this one differently, as "Invalid cross-device link".
    case EXDEV:
        return "Cross-device link";
    default:
        return std::strerror(error);
    }
}

} // namespace standin

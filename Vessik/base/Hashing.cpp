/*
 * Feeds bytes, files and folder trees into SHA-256 and returns the digest as hexadecimal text. The
 * tree digests first walk the folder into a flat list sorted by relative path, then turn each item
 * into a record (contentHash) or a text line (bundleFingerprint), so the same tree gives the same
 * digest whatever order the file system lists it in. File contents pass through one buffer that an
 * operation reuses for all its files. Failures while walking or reading throw, so no digest of a
 * partly read tree is returned.
 */
#include "Vessik/base/Hashing.hpp"

#include "Vessik/base/FileDescriptor.hpp"
#include "Vessik/base/PathText.hpp"
#include "Vessik/base/PluginProblem.hpp"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <memory>
#include <new>
#include <openssl/evp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace vessik::Hashing {
namespace fs = std::filesystem;

namespace {

// File contents are read and fed in pieces of this size, through one buffer per operation. The
// digest does not depend on it; the speed does: a piece this small is still in the core's own
// cache when it is hashed, where a 1 MiB piece is evicted between the read and the hash (measured
// on 4 GiB from the page cache: 64 KiB and 32 KiB hash as fast as each other, on about 40 % less
// CPU than 128 KiB or 1 MiB take).
constexpr std::size_t chunkSize = 64 * 1024;

[[noreturn]] void throwPlatformError(int error, const std::string& path) {
    throw std::system_error(error, std::generic_category(), path);
}

// One running digest: any number of updates, then a single finishHex, which finalizes the context.
// Two updates give the same digest as one with their bytes joined, so callers that need a boundary
// must feed a separator themselves.
class Sha256 {
public:
    Sha256() : context_(EVP_MD_CTX_new()) {
        if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1) {
            throw std::bad_alloc();
        }
    }
    void update(const void* bytes, std::size_t count) {
        EVP_DigestUpdate(context_.get(), bytes, count);
    }
    void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }
    void updateByte(unsigned char byte) { update(&byte, 1); }
    std::string finishHex() {
        Digest digest{};
        unsigned int length = 0;
        EVP_DigestFinal_ex(context_.get(), digest.data(), &length);
        return hexString(digest);
    }

private:
    struct Free {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> context_;
};

// The path as the messages show it and as lstat must see it: without trailing "/" (so that a
// link to a folder is the link itself), "/" staying "/".
std::string pathText(const fs::path& path) {
    std::string text = path.string();
    // The size test keeps the last character: "/a/b//" becomes "/a/b", "//" becomes "/", and an
    // empty path stays empty.
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

// The root already ends in "/", so its children get "/name" and not "//name".
std::string childPath(const std::string& folder, const std::string& name) {
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

// readlink cuts a long target without an error and adds no NUL. A result that fills the buffer may
// therefore be cut: a target of exactly 256 bytes is read again with 512, and accepted because 256
// is then less than the buffer.
std::string linkTarget(const std::string& path) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0) {
            throwPlatformError(errno, path);
        }
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// Reads whole files into a digest through one buffer, allocated once per operation.
class FileFeeder {
public:
    FileFeeder() : buffer_(new char[chunkSize]) {}

    void feedContents(Sha256& sha, const std::string& path) {
        RegularFileOpen opened = openRegularFileForReading(path);
        // Tested before the error number, so that a FIFO or device is reported as a problem of the
        // item and not as a platform error.
        if (opened.notRegular) {
            throw PluginProblem("Not a regular file: " + path);
        }
        if (opened.error != 0) {
            throwPlatformError(opened.error, path);
        }
        // Elsewhere the system's own read-ahead already serves a front-to-back read.
#if defined(__linux__) && !defined(BRAMLET_PORTABLE)
        ::posix_fadvise(opened.fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
        // A read may return less than a full piece, so only 0 counts as the end of the file; an
        // interrupted read is repeated.
        for (;;) {
            const ssize_t count = ::read(opened.fd.get(), buffer_.get(), chunkSize);
            if (count > 0) {
                sha.update(buffer_.get(), static_cast<std::size_t>(count));
                continue;
            }
            if (count == 0) {
                return;
            }
            if (errno != EINTR) {
                throwPlatformError(errno, path);
            }
        }
    }

    // The size from the item's own attributes (a link is not followed for the size, only for
    // the contents), as 8 bytes big-endian, then the contents.
    void feedFile(Sha256& sha, const std::string& path) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            throwPlatformError(errno, path);
        }
        auto size = static_cast<std::uint64_t>(info.st_size);
        unsigned char prefix[8];
        // Filled from the last byte backwards, the low byte first: size 258 (0x0102) gives six
        // zero bytes, then 01 and 02. This fixes the order whatever the byte order of the machine.
        for (int i = 7; i >= 0; --i) {
            prefix[i] = static_cast<unsigned char>(size & 0xFF);
            size >>= 8;
        }
        sha.update(prefix, sizeof prefix);
        feedContents(sha, path);
    }

private:
    std::unique_ptr<char[]> buffer_;
};

enum class Kind { link, folder, file, other };

// These words are fed into contentHash, so changing one changes the hash of each folder that holds
// such an item.
std::string_view kindText(Kind kind) {
    switch (kind) {
    case Kind::link:
        return "link";
    case Kind::folder:
        return "folder";
    case Kind::file:
        return "file";
    case Kind::other:
        return "other";
    }
    return "other";
}

// The relative path is what gets sorted and hashed; the full path serves to open the item or read
// its link.
struct TreeEntry {
    std::string relativePath;
    std::string path;
    Kind kind;
};

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Appends the items depth first, a folder before what it holds. The stream of each folder stays
// open while its subfolders are walked, so the walk uses one descriptor per level of depth; the
// unique_ptr closes them when an error is thrown from below.
void collectTree(const std::string& folder, const std::string& prefix,
                 std::vector<TreeEntry>& entries) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) {
        throwPlatformError(errno, folder);
    }
    for (;;) {
        // Cleared in each round because a null from readdir means the end if errno is still 0, and
        // the lstat or the recursion of the round before may have left another value.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0) {
                throwPlatformError(errno, folder);
            }
            return;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string relative = prefix.empty() ? name : prefix + "/" + name;
        const std::string path = childPath(folder, name);
        struct stat info {};
        // lstat describes the link itself, so a link to a folder is recorded as a link and not
        // entered. A link that points back up the tree thus cannot make the walk endless.
        if (::lstat(path.c_str(), &info) != 0) {
            throw PluginProblem("Cannot stat " + path);
        }
        const Kind kind = S_ISLNK(info.st_mode)   ? Kind::link
                          : S_ISDIR(info.st_mode) ? Kind::folder
                          : S_ISREG(info.st_mode) ? Kind::file
                                                  : Kind::other;
        entries.push_back({relative, path, kind});
        if (kind == Kind::folder) {
            collectTree(path, relative, entries);
        }
    }
}

// Every entry below the folder, in byte order of the relative paths (std::string compares as
// unsigned bytes), so the listing order never reaches a digest.
std::vector<TreeEntry> sortedTree(const std::string& folder) {
    std::vector<TreeEntry> entries;
    collectTree(folder, "", entries);
    // The whole path is compared, not component by component, so a sibling can stand between a
    // folder and its contents: "a", "a.txt", "a/b", since "." (0x2E) sorts before "/" (0x2F).
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.relativePath < b.relativePath; });
    return entries;
}

// Follows links, so a link to a folder counts as one; a failed stat gives false.
bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::string hexString(const Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (const std::uint8_t byte : digest) {
        // High half first: 0x3F becomes "3f", and a small byte keeps its leading zero, 0x07
        // becoming "07".
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0F]);
    }
    return text;
}

std::string sha256Hex(std::string_view bytes) {
    Sha256 sha;
    sha.update(bytes);
    return sha.finishHex();
}

std::string fileSHA256Hex(const fs::path& file) {
    Sha256 sha;
    FileFeeder().feedContents(sha, pathText(file));
    return sha.finishHex();
}

// The type is taken through links: a link to a folder given here is walked as that folder, under
// the link's own name. Links found below it are recorded as links.
std::string contentHash(const fs::path& fileOrFolder) {
    const std::string path = pathText(fileOrFolder);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        throw PluginProblem("File does not exist: " + path);
    }
    Sha256 sha;
    FileFeeder feeder;
    // Whatever is not a folder goes this way, including a FIFO or device, which feedContents then
    // refuses.
    if (!S_ISDIR(info.st_mode)) {
        feeder.feedFile(sha, path);
        return sha.finishHex();
    }
    // An empty folder has no records, so its hash is that of its name alone.
    sha.update(PathText::lastPathComponent(path));
    for (const TreeEntry& entry : sortedTree(path)) {
        // A record is kind, NUL, relative path, NUL, then for a link its target and a NUL, for a
        // file its 8-byte size and contents, and for other kinds nothing. A link "a/b" to "c"
        // feeds "link", 0, "a/b", 0, "c", 0. A path cannot hold a NUL, so the ends of these fields
        // are unambiguous.
        sha.update(kindText(entry.kind));
        sha.updateByte(0);
        sha.update(entry.relativePath);
        sha.updateByte(0);
        if (entry.kind == Kind::link) {
            sha.update(linkTarget(entry.path));
            sha.updateByte(0);
        } else if (entry.kind == Kind::file) {
            feeder.feedFile(sha, entry.path);
        }
    }
    return sha.finishHex();
}

std::string bundleFingerprint(const fs::path& bundle) {
    const std::string path = pathText(bundle);
    // This test follows links, so a link that leads to no folder is reported here as missing, and
    // one that leads to a folder is refused by the next test.
    if (!isFolder(path)) {
        throw PluginProblem("Bundle directory does not exist: " + path);
    }
    if (isSymbolicLink(path)) {
        throw PluginProblem("Bundle is a symbolic link: " + path);
    }
    FileFeeder feeder;
    // "." stands for the bundle itself, so an empty bundle hashes the text "." and a newline.
    std::vector<std::string> lines = {"."};
    for (const TreeEntry& entry : sortedTree(path)) {
        const std::string rel = "./" + entry.relativePath;
        switch (entry.kind) {
        case Kind::file: {
            // Each file has its own digest, which becomes the start of its line; the file's size
            // is not fed.
            Sha256 fileSha;
            feeder.feedContents(fileSha, entry.path);
            lines.push_back(fileSha.finishHex() + "  " + rel);
            break;
        }
        case Kind::link:
            lines.push_back("link " + rel + " > " + linkTarget(entry.path));
            break;
        // Both kinds give the bare path, so a folder and a special item of the same name make the
        // same line.
        case Kind::folder:
        case Kind::other:
            lines.push_back(rel);
            break;
        }
    }
    // The tree's order is by path, but file lines start with a digest and link lines with "link",
    // so the finished lines are sorted again. The newline below follows the last line too.
    std::sort(lines.begin(), lines.end());
    Sha256 sha;
    for (const std::string& line : lines) {
        sha.update(line);
        sha.updateByte('\n');
    }
    return sha.finishHex();
}

bool isSymbolicLink(const fs::path& path) {
    struct stat info {};
    return ::lstat(pathText(path).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::string resolvedRealPath(const fs::path& path) {
    // ".." is removed from the text before any link is resolved: "/a/link/../b" becomes "/a/b",
    // wherever the link points.
    std::string current = pathText(fs::absolute(path).lexically_normal());
    std::vector<std::string> missing; // nearest to the leaf first
    // Climbs to the nearest existing folder. For "/tmp/x/y.txt" with no "x" in "/tmp", missing
    // becomes "y.txt", "x", and the result is the real path of "/tmp" followed by "/x/y.txt".
    while (!isFolder(current)) {
        const auto slash = current.rfind('/');
        const std::string parent =
            slash == 0 || slash == std::string::npos ? std::string("/") : current.substr(0, slash);
        // The root is its own parent; without this stop the loop would not end if "/" could not be
        // examined.
        if (parent == current) {
            break;
        }
        missing.emplace_back(PathText::lastPathComponent(current));
        current = parent;
    }
    // realpath writes into the caller's buffer without being told its size and requires room for
    // PATH_MAX bytes.
    char resolved[PATH_MAX];
    if (!::realpath(current.c_str(), resolved)) {
        throw PluginProblem("Cannot resolve real path for " + pathText(path));
    }
    std::string result = resolved;
    // Walked backwards because the leaf was stored first. Below the root no extra "/" is added, so
    // "/" and "x" give "/x".
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        result += result == "/" ? *it : "/" + *it;
    }
    return result;
}

} // namespace vessik::Hashing

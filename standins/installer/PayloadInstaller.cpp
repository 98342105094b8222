/*
 * Unpacks a gzip'd cpio payload into the folder tree under the Mac root. The payload is inflated
 * and split in memory, then the type and name of each entry and the install location are checked,
 * and only after that does writing start. Paths are walked one folder at a time from an open
 * descriptor, with O_NOFOLLOW at each step, so a link in the way, even one that an earlier entry
 * made, stops the install instead of being followed.
 */
#include "installer/PayloadInstaller.hpp"

#include "common/Fd.hpp"
#include "common/XarFile.hpp"
#include "installer/Cpio.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace installer {

namespace {

constexpr std::uint64_t maxPayloadBytes = 4ull << 30;

using standin::Fd;

[[noreturn]] void refuse(const std::string& subject, const std::string& why) {
    throw PayloadError("refused " + subject + ": " + why);
}

std::string entrySubject(const std::string& name) {
    return "payload entry '" + name + "'";
}

// Splits a stored name into its components; "./" prefixes and empty pieces drop out.
std::vector<std::string> components(const std::string& name, bool absoluteAllowed = false) {
    if (!absoluteAllowed && !name.empty() && name.front() == '/') {
        refuse(entrySubject(name), "absolute name");
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    // `./Synth.vst3//Contents/` gives Synth.vst3 and Contents. With no slash left, find() returns
    // npos and min() ends the piece at the end of the name. `..` is refused only as a whole piece,
    // so a..b passes. A name of `.` gives an empty list, as does `/` where absolute names are
    // allowed.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, end - start);
        if (part == "..") {
            refuse(entrySubject(name), "name with '..'");
        }
        if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    return parts;
}

// Opens (making it when missing) the folder `name` inside `parent`, never through a link.
Fd openFolder(int parent, const std::string& name, const std::string& subject) {
    // The name has to be a single component, as components() yields, because O_NOFOLLOW covers
    // only the last part of a path.
    int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // EEXIST means the name was made since the first open. The second open uses the same
        // flags, so a link that appeared there is still refused.
        if (::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) {
            refuse(subject, std::string("cannot make folder: ") + std::strerror(errno));
        }
        fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
        if (errno == ELOOP || errno == ENOTDIR) {
            refuse(subject, "a link or file is in the way at '" + name + "'");
        }
        refuse(subject, std::string("cannot open folder: ") + std::strerror(errno));
    }
    return Fd(fd);
}

mode_t permissions(std::uint32_t mode) {
    // Never hand out set-uid or set-gid programs from a package payload.
    return static_cast<mode_t>(mode & 07777 & ~static_cast<std::uint32_t>(S_ISUID | S_ISGID));
}

// Giving files to another user takes root, so otherwise they stay with whoever runs the install.
void setOwner(int fd, const CpioEntry& entry) {
    if (::geteuid() == 0 && ::fchown(fd, entry.uid, entry.gid) != 0) {
        refuse(entrySubject(entry.name), std::string("cannot set owner: ") + std::strerror(errno));
    }
}

void writeFolder(int parent, const std::string& leaf, const CpioEntry& entry) {
    Fd folder = openFolder(parent, leaf, entrySubject(entry.name));
    setOwner(folder.get(), entry);
    ::fchmod(folder.get(), permissions(entry.mode));
}

void writeFile(int parent, const std::string& leaf, const CpioEntry& entry) {
    struct stat st;
    if (::fstatat(parent, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
        refuse(entrySubject(entry.name),
               S_ISLNK(st.st_mode) ? "a link is in the way" : "something not a file is in the way");
    }
    // O_NONBLOCK keeps the open from waiting for a reader should a FIFO have taken the name since
    // the check, and the fstat() below judges what was really opened. A new file stays 0600 until
    // its contents and owner are set, then gets its own mode.
    Fd file(::openat(parent, leaf.c_str(),
                     O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (file.get() < 0) {
        refuse(entrySubject(entry.name), std::string("cannot write: ") + std::strerror(errno));
    }
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        refuse(entrySubject(entry.name), "not a regular file");
    }
    std::string_view data = entry.data;
    // write() may take fewer bytes than offered, so the view shrinks by what was written. EINTR
    // means try again; a result of 0 counts as failure, or the loop might never end.
    while (!data.empty()) {
        const ssize_t written = ::write(file.get(), data.data(), data.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            refuse(entrySubject(entry.name), std::string("cannot write: ") + std::strerror(errno));
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    setOwner(file.get(), entry);
    ::fchmod(file.get(), permissions(entry.mode));
}

void writeLink(int parent, const std::string& leaf, const CpioEntry& entry) {
    struct stat st;
    if (::fstatat(parent, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode)) {
            refuse(entrySubject(entry.name), "a folder is in the way");
        }
        // Replacing a link or file removes the name itself; nothing is written through it.
        ::unlinkat(parent, leaf.c_str(), 0);
    }
    const std::string target(entry.data);
    // symlinkat() reads a C string and would cut the target at a zero byte.
    if (target.empty() || target.find('\0') != std::string::npos) {
        refuse(entrySubject(entry.name), "empty link target");
    }
    if (::symlinkat(target.c_str(), parent, leaf.c_str()) != 0) {
        refuse(entrySubject(entry.name), std::string("cannot make link: ") + std::strerror(errno));
    }
    if (::geteuid() == 0) {
        ::fchownat(parent, leaf.c_str(), entry.uid, entry.gid, AT_SYMLINK_NOFOLLOW);
    }
}

} // namespace

void installPayload(const std::filesystem::path& macRoot, const std::string& installLocation,
                    std::string_view payload) {
    if (payload.size() < 2 || payload[0] != '\x1f' || payload[1] != '\x8b') {
        throw PayloadError("unsupported payload format (not gzip'd cpio)");
    }
    // The data of the entries are views into this string, so it has to outlive the last write.
    std::string archive;
    try {
        archive = standin::inflateZlibOrGzip(payload, maxPayloadBytes);
    } catch (const standin::XarError& error) {
        throw PayloadError(std::string("unreadable payload: ") + error.what());
    }
    std::vector<CpioEntry> entries;
    try {
        entries = readCpio(archive);
    } catch (const CpioError& error) {
        throw PayloadError(std::string("unreadable payload: ") + error.what());
    }

    // Every name is checked before the first byte is written.
    std::vector<std::vector<std::string>> paths;
    // Fills paths in step with entries: the write loop relies on paths[i] belonging to entries[i].
    for (const CpioEntry& entry : entries) {
        const std::uint32_t type = entry.mode & S_IFMT;
        if (type != S_IFDIR && type != S_IFREG && type != S_IFLNK) {
            refuse(entrySubject(entry.name), "not a folder, file or link");
        }
        paths.push_back(components(entry.name));
        if (paths.back().empty() && type != S_IFDIR) {
            refuse(entrySubject(entry.name), "names the install location itself");
        }
    }
    std::vector<std::string> location;
    try {
        location = components(installLocation, true);
    } catch (const PayloadError&) {
        throw PayloadError("refused install location '" + installLocation + "'");
    }

    // The Mac root itself may lie behind links of the host; everything below it may not.
    Fd base(::open(macRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (base.get() < 0) {
        throw PayloadError("cannot open the Mac root: " + std::string(std::strerror(errno)));
    }
    // An install location of `/` gives no parts and leaves base at the Mac root. Folders not there
    // yet are created.
    for (const std::string& part : location) {
        base = openFolder(base.get(), part, "install location '" + installLocation + "'");
    }

    for (std::size_t i = 0; i < entries.size(); ++i) {
        const CpioEntry& entry = entries[i];
        const std::vector<std::string>& parts = paths[i];
        if (parts.empty()) {
            continue; // "." is the install location, which exists by now
        }
        // Each entry walks from its own duplicate, so base stays open for the next. For a/b/c the
        // loop opens a and b, making them if absent, and c is left to the writer.
        Fd parent(::dup(base.get()));
        for (std::size_t j = 0; j + 1 < parts.size(); ++j) {
            parent = openFolder(parent.get(), parts[j], entrySubject(entry.name));
        }
        switch (entry.mode & S_IFMT) {
        case S_IFDIR:
            writeFolder(parent.get(), parts.back(), entry);
            break;
        case S_IFREG:
            writeFile(parent.get(), parts.back(), entry);
            break;
        // Only links get here, since other types were refused before writing began.
        default:
            writeLink(parent.get(), parts.back(), entry);
            break;
        }
    }
}

} // namespace installer

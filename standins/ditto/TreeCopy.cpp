/*
 * Copies a file, a symbolic link or a whole folder tree to a destination below the Mac root.
 * copyTree() looks at the source's type and either hands open folders to copyFolderContents() or
 * copies the single item itself. Both ways end in copyFile() and copyLink(), which clear the
 * target name, create the new item and then give it the source's metadata. The first error throws
 * Failure and ends the copy, leaving in place what was already written.
 */
#include "ditto/TreeCopy.hpp"

#include "ditto/Destination.hpp"
#include "ditto/Metadata.hpp"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace ditto {
namespace fs = std::filesystem;

namespace {

// Reads errno, so it has to be called before another system call can change it.
std::string errorText(const std::string& path) {
    return path + ": " + std::strerror(errno);
}

void copyFileData(int from, int to, const std::string& shown) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0) {
            throw Failure(errorText(shown));
        }
        if (n == 0) {
            return;
        }
        // write() may take less than it was given: if 40000 of 65536 bytes go out, the next round
        // writes the other 25536 from offset 40000.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                throw Failure(errorText(shown));
            }
            done += w;
        }
    }
}

void copyFile(int srcParent, const std::string& srcName, int dstParent, const std::string& dstName,
              const std::string& shown) {
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer. The type is then checked
    // on the open descriptor, before the destination is touched, so a refused source does not cost
    // the old file.
    Fd in(::openat(srcParent, srcName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!in || ::fstat(in.get(), &st) != 0) {
        throw Failure(errorText(shown));
    }
    if (!S_ISREG(st.st_mode)) {
        throw Failure(shown + ": unsupported file type");
    }
    removeExistingFile(dstParent, dstName, shown);
    // O_EXCL makes the open fail if the name has reappeared since the removal. Mode 0600 keeps the
    // unfinished copy private until applyMetadata() sets the real mode.
    Fd out(::openat(dstParent, dstName.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out) {
        throw Failure(errorText(shown));
    }
    copyFileData(in.get(), out.get(), shown);
    applyMetadata(out.get(), st);
}

void copyLink(int srcParent, const std::string& srcName, const struct stat& st, int dstParent,
              const std::string& dstName, const std::string& shown) {
    // readlinkat adds no terminator, so the string is cut to the returned length: for the target
    // "lib/a", st_size is 5, the buffer 6 and the result 5 bytes. The target is copied as text and
    // not resolved.
    std::string target(static_cast<std::size_t>(st.st_size) + 1, '\0');
    const ssize_t n = ::readlinkat(srcParent, srcName.c_str(), target.data(), target.size());
    if (n < 0) {
        throw Failure(errorText(shown));
    }
    target.resize(static_cast<std::size_t>(n));
    removeExistingFile(dstParent, dstName, shown);
    if (::symlinkat(target.c_str(), dstParent, dstName.c_str()) != 0) {
        throw Failure(errorText(shown));
    }
    // The calls from here on use AT_SYMLINK_NOFOLLOW so that owner and times land on the link and
    // not on what it points to.
    if (::geteuid() == 0) {
        (void)::fchownat(dstParent, dstName.c_str(), st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW);
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    (void)::utimensat(dstParent, dstName.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// One folder being copied. Folders are walked with an explicit stack, so a deep tree costs
// descriptors, not stack frames.
struct Frame {
    Fd source;
    Fd destination;
    DIR* listing = nullptr;
    struct stat info {};
    std::string shown;

    Frame() = default;
    // Moving empties the other frame's listing, so that a stream is closed once even when the
    // growing stack relocates its frames.
    Frame(Frame&& other) noexcept
        : source(std::move(other.source)), destination(std::move(other.destination)),
          listing(std::exchange(other.listing, nullptr)), info(other.info),
          shown(std::move(other.shown)) {}
    Frame& operator=(Frame&&) = delete;
    ~Frame() {
        if (listing) {
            ::closedir(listing);
        }
    }
};

Frame openFrame(Fd source, Fd destination, std::string shown) {
    Frame frame;
    // Taken before the folder is listed, so the access time is the one from before this copy read
    // it.
    if (::fstat(source.get(), &frame.info) != 0) {
        throw Failure(errorText(shown));
    }
    // fdopendir takes over the descriptor it is given and closedir closes it. The duplicate leaves
    // source open for the openat and fstatat calls on the entries.
    const int listed = ::dup(source.get());
    frame.listing = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!frame.listing) {
        if (listed >= 0) {
            ::close(listed);
        }
        throw Failure(errorText(shown));
    }
    frame.source = std::move(source);
    frame.destination = std::move(destination);
    frame.shown = std::move(shown);
    return frame;
}

// Walks depth first: a subfolder is pushed and finished while its parent's listing waits half
// read. Each level holds three descriptors (source, destination, listing), so a tree 100 levels
// deep needs about 300.
void copyFolderContents(Fd source, Fd destination, const std::string& shown) {
    std::vector<Frame> stack;
    stack.push_back(openFrame(std::move(source), std::move(destination), shown));
    while (!stack.empty()) {
        // Valid for this round only, since push_back and pop_back below can invalidate it.
        Frame& top = stack.back();
        // readdir returns null both at the end and on an error; only errno, cleared beforehand,
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(top.listing);
        if (!entry) {
            if (errno != 0) {
                throw Failure(errorText(top.shown));
            }
            // Has to wait until the contents are complete: adding entries changes the folder's
            // modification time, and a mode such as 0555 would stop an ordinary user from adding
            // any.
            applyMetadata(top.destination.get(), top.info);
            stack.pop_back();
            continue;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string path = top.shown + "/" + name;
        struct stat st {};
        if (::fstatat(top.source.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            throw Failure(errorText(path));
        }
        if (S_ISLNK(st.st_mode)) {
            copyLink(top.source.get(), name, st, top.destination.get(), name, path);
        } else if (S_ISREG(st.st_mode)) {
            copyFile(top.source.get(), name, top.destination.get(), name, path);
        } else if (S_ISDIR(st.st_mode)) {
            Fd from(::openat(top.source.get(), name.c_str(),
                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!from) {
                throw Failure(errorText(path));
            }
            // A new folder starts as 0700 so that it can be filled whatever the source's mode is;
            // the final mode comes when its frame is finished.
            Fd to = openOrMakeFolder(top.destination.get(), name, 0700, path);
            stack.push_back(openFrame(std::move(from), std::move(to), path));
        } else {
            throw Failure(path + ": unsupported file type");
        }
    }
}

} // namespace

void copyTree(const fs::path& source, const fs::path& destination, const fs::path& macRoot) {
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0) {
        throw Failure(errorText(source.string()));
    }
    if (S_ISDIR(st.st_mode)) {
        Fd from(::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!from) {
            throw Failure(errorText(source.string()));
        }
        // The contents go straight into the destination: src/x becomes dst/x, not dst/src/x. The
        // destination folder itself also receives the source folder's metadata.
        copyFolderContents(std::move(from), openDestination(destination, macRoot), source.string());
        return;
    }
    // A single file or link: into DST when DST is a folder, else as DST.
    std::error_code ec;
    // With source a/f, an existing folder /mac/out gives /mac/out/f; otherwise the copy is
    // /mac/out itself. A link to a folder does not count as a folder here, and
    // removeExistingFile() then refuses it.
    const bool intoFolder = fs::is_directory(fs::symlink_status(destination, ec));
    const fs::path parent = intoFolder ? destination : destination.parent_path();
    const std::string name =
        intoFolder ? source.filename().string() : destination.filename().string();
    // The name is empty when a destination that is not a folder is written with a trailing slash,
    // as in /mac/new/.
    if (name.empty() || name == "." || name == "..") {
        throw Failure(destination.string() + ": invalid destination");
    }
    Fd folder = openDestination(parent.empty() ? fs::path(".") : parent, macRoot);
    const fs::path sourceParent = source.has_parent_path() ? source.parent_path() : fs::path(".");
    Fd sourceFolder(::open(sourceParent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!sourceFolder) {
        throw Failure(errorText(sourceParent.string()));
    }
    const std::string sourceName = source.filename().string();
    if (S_ISLNK(st.st_mode)) {
        copyLink(sourceFolder.get(), sourceName, st, folder.get(), name, source.string());
    } else {
        copyFile(sourceFolder.get(), sourceName, folder.get(), name, source.string());
    }
}

} // namespace ditto

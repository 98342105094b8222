/*
 * Reads disk images that are really tar archives, optionally gzipped, whose first member is a
 * marker and whose top-level folders are the volumes. readLayout checks the structure and lists
 * the volumes without writing anything. extractVolumes makes a second pass and unpacks each volume
 * under the mount name chosen for it, relying on some of the rules that readLayout has checked.
 * makeReadOnly and makeWritable then switch write permission for a whole folder tree.
 */
#include "TestImage.hpp"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <unistd.h>

namespace hdiutil {
namespace fs = std::filesystem;

namespace {

struct ReaderDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriterDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};
using Reader = std::unique_ptr<archive, ReaderDeleter>;
using Writer = std::unique_ptr<archive, WriterDeleter>;

// Works in another directory for its lifetime; the Mac root may be a relative path.
class DirectoryChange {
public:
    // Holds the old directory as a descriptor, so the way back does not depend on its path.
    explicit DirectoryChange(const fs::path& dir) : saved_(::open(".", O_RDONLY | O_CLOEXEC)) {
        changed_ = saved_ >= 0 && ::chdir(dir.c_str()) == 0;
    }
    ~DirectoryChange() {
        if (saved_ >= 0) {
            if (changed_ && ::fchdir(saved_) != 0) {
                std::abort(); // later relative paths would land in the wrong place
            }
            ::close(saved_);
        }
    }
    DirectoryChange(const DirectoryChange&) = delete;
    DirectoryChange& operator=(const DirectoryChange&) = delete;
    bool changed() const { return changed_; }

private:
    int saved_;
    bool changed_ = false;
};

// Enables just the gzip filter and the tar format, so other kinds of file fail to open or to yield
// a first header. The result is null on failure.
Reader openImage(const fs::path& image) {
    Reader reader(archive_read_new());
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_filename(reader.get(), image.c_str(), 64 * 1024) != ARCHIVE_OK) {
        return nullptr;
    }
    return reader;
}

// The member name as components, "./" and empty parts dropped; nullopt when it is absolute or
// climbs out with "..".
std::optional<std::vector<std::string>> components(const char* rawName) {
    // libarchive gives null when it has no usable name; this is refused like an absolute name.
    if (!rawName) {
        return std::nullopt;
    }
    std::string name(rawName);
    if (!name.empty() && name.front() == '/') {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        std::string part = name.substr(start, end - start);
        if (part == "..") {
            return std::nullopt;
        }
        if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    // An empty list, as for "./", is a valid result and differs from nullopt; callers skip such
    // members.
    return parts;
}

// Gives an empty string when from equals the number of parts, which is how extractVolumes
// recognises the volume folder itself.
std::string joined(const std::vector<std::string>& parts, size_t from) {
    std::string out;
    for (size_t i = from; i < parts.size(); ++i) {
        if (!out.empty()) {
            out += '/';
        }
        out += parts[i];
    }
    return out;
}

// Consumes the member's data while comparing. A member shorter than markerText fails on the byte
// count.
bool readMarker(archive* reader, archive_entry* entry) {
    if (archive_entry_filetype(entry) != AE_IFREG) {
        return false;
    }
    const std::string expected = markerText;
    std::string bytes(expected.size(), '\0');
    la_ssize_t got = archive_read_data(reader, bytes.data(), bytes.size());
    return got == static_cast<la_ssize_t>(expected.size()) && bytes == expected;
}

} // namespace

// The result has three stages: check keeps its initial value until the marker is recognised, is
// corrupt while the members are examined, and becomes ok after a clean end of archive.
ImageLayout readLayout(const fs::path& image) {
    ImageLayout layout;
    Reader reader = openImage(image);
    if (!reader) {
        return layout;
    }
    archive_entry* entry = nullptr;
    if (archive_read_next_header(reader.get(), &entry) != ARCHIVE_OK) {
        return layout;
    }
    auto first = components(archive_entry_pathname(entry));
    if (!first || first->size() != 1 || (*first)[0] != markerName ||
        !readMarker(reader.get(), entry)) {
        return layout;
    }
    // Set before the loop so that each early return below reports a damaged image, not a file of
    // another kind.
    layout.check = ImageCheck::corrupt;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        auto parts = components(archive_entry_pathname(entry));
        if (!parts) {
            return layout;
        }
        if (parts->empty()) {
            continue; // the archive's own "./"
        }
        const bool topLevel = parts->size() == 1;
        // Top-level names are volumes, so a plain file or link there has no volume to belong to.
        if (topLevel && archive_entry_filetype(entry) != AE_IFDIR) {
            return layout;
        }
        if (const char* link = archive_entry_hardlink(entry)) {
            auto target = components(link);
            // The target needs a path inside the volume and the same first component: "A/x" may
            // link to "A/y", but not to "A" or "B/y".
            if (!target || target->size() < 2 || (*target)[0] != (*parts)[0]) {
                return layout; // a hard link may not reach into another volume
            }
        }
        // Lists volumes in order of first appearance, even if a volume is known only from a member
        // inside it.
        if (std::find(layout.volumes.begin(), layout.volumes.end(), (*parts)[0]) ==
            layout.volumes.end()) {
            layout.volumes.push_back((*parts)[0]);
        }
    }
    // The loop also stops on warnings and read errors, such as a truncated gzip stream; only a
    // regular end counts as complete.
    if (status != ARCHIVE_EOF) {
        return layout;
    }
    layout.check = ImageCheck::ok;
    return layout;
}

bool extractVolumes(const fs::path& image, const fs::path& volumesDir,
                    const std::map<std::string, std::string>& mountNames) {
    // Opened before the directory changes, because a relative image path would no longer lead to
    // the file afterwards.
    Reader reader = openImage(image);
    if (!reader) {
        return false;
    }
    // libarchive refuses absolute names in secure mode, so names are written relative to the
    // volumes folder; the stand-in is single-threaded, changing its directory is harmless.
    DirectoryChange inVolumes(volumesDir);
    if (!inVolumes.changed()) {
        return false;
    }
    // Declared after inVolumes and therefore destroyed first. libarchive may still apply postponed
    // folder modes when the writer is freed, and those relative paths need the changed directory.
    Writer writer(archive_write_disk_new());
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                                                     ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                     ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                     ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS);
    archive_entry* entry = nullptr;
    int status = archive_read_next_header(reader.get(), &entry); // the marker
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        auto parts = components(archive_entry_pathname(entry));
        if (!parts) {
            return false;
        }
        if (parts->empty()) {
            continue;
        }
        auto mount = mountNames.find((*parts)[0]);
        // A volume without a mount name fails the extraction. Members written before a false
        // result stay on disk.
        if (mount == mountNames.end()) {
            return false;
        }
        std::string rest = joined(*parts, 1);
        // Replaces the volume name by its mount name: with "Vol" mounted as "Vol 1", "Vol/App/x"
        // becomes "Vol 1/App/x" and "Vol" becomes "Vol 1".
        archive_entry_set_pathname(
            entry, (rest.empty() ? mount->second : mount->second + "/" + rest).c_str());
        if (const char* link = archive_entry_hardlink(entry)) {
            auto target = components(link);
            if (!target || target->size() < 2) {
                return false;
            }
            // The link target must follow the renaming or it would name a path that was not
            // written. It takes the member's own mount name, which relies on the same-volume rule
            // in readLayout.
            archive_entry_set_hardlink(entry, (mount->second + "/" + joined(*target, 1)).c_str());
        }
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) {
            return false;
        }
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int dataStatus = ARCHIVE_OK;
        // Blocks come with their offsets, so gaps in sparse files are kept.
        while ((dataStatus = archive_read_data_block(reader.get(), &block, &size, &offset)) ==
               ARCHIVE_OK) {
            if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK) {
                return false;
            }
        }
        if (dataStatus != ARCHIVE_EOF || archive_write_finish_entry(writer.get()) != ARCHIVE_OK) {
            return false;
        }
    }
    // Closing applies folder modes and times that were held back while the folders were being
    // filled, so its result counts too.
    return status == ARCHIVE_EOF && archive_write_close(writer.get()) == ARCHIVE_OK;
}

namespace {

// Removes write permission for everyone but gives it back to the owner alone: 0775 becomes 0555
// and then 0755.
void changeWrite(const fs::path& folder, bool writable) {
    std::error_code ec;
    const auto writeBits =
        writable ? fs::perms::owner_write
                 : fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    const auto option = writable ? fs::perm_options::add : fs::perm_options::remove;
    // Paths are collected first and changed after the walk, so the iterator does not meet folders
    // whose permissions are changing.
    std::vector<fs::path> all;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        // Changing permissions through a link would affect its target, which may lie outside the
        // folder.
        if (!it->is_symlink()) {
            all.push_back(it->path());
        }
    }
    all.push_back(folder);
    for (const auto& path : all) {
        // A failure on one path does not stop the others; ec is overwritten by the next call and
        // not reported.
        fs::permissions(path, writeBits, option, ec);
    }
}

} // namespace

void makeReadOnly(const fs::path& folder) {
    changeWrite(folder, false);
}
void makeWritable(const fs::path& folder) {
    changeWrite(folder, true);
}

} // namespace hdiutil

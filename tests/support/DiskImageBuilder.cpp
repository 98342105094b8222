/*
 * Collects members in call order and turns them into one uncompressed tar string. The chaining
 * calls only record entries, adding a volume's top-level folder before the first thing put in it;
 * no archive bytes exist until bytes() walks the list. There each member becomes a 512-byte header
 * plus padded data, preceded by a pax header when a name or link target is too long for the fixed
 * fields. write() stores the same bytes on disk, and since both are const, a builder can be
 * extended and written again.
 */
#include "tests/support/DiskImageBuilder.hpp"

#include "tests/support/MacRoot.hpp"

#include <algorithm>
#include <cstring>

namespace bramlet::test {
namespace fs = std::filesystem;

namespace {

constexpr const char* markerName = ".test-disk-image";
constexpr const char* markerText = "test-disk-image 1\n";
constexpr size_t block = 512;

// Zero-padded octal filling width - 1 characters, then NUL (tar's numeric fields).
void putOctal(char* field, size_t width, unsigned long long value) {
    // Fills from the last digit backwards: 0644 in a field of width 8 becomes "0000644" and a NUL.
    // Bits that do not fit in width - 1 digits are dropped silently.
    for (size_t i = width - 1; i-- > 0;) {
        field[i] = static_cast<char>('0' + (value & 7));
        value >>= 3;
    }
    field[width - 1] = '\0';
}

// One pax record: "<length> <key>=<value>\n", the length counting itself.
std::string paxRecord(const std::string& key, const std::string& value) {
    const size_t rest = key.size() + value.size() + 3; // space, '=', newline
    size_t length = rest + 1;
    // Counting the length's own digits can add a digit, so this repeats until it settles. With
    // rest = 98 it goes 99, 100, 101 and stops, since three digits plus 98 make 101.
    while (std::to_string(length).size() + rest != length) {
        length = std::to_string(length).size() + rest;
    }
    return std::to_string(length) + " " + key + "=" + value + "\n";
}

void padToBlock(std::string& out) {
    // The outer remainder keeps an aligned string unchanged instead of adding a whole empty block.
    // At 700 bytes it adds 324, reaching 1024. It measures the whole archive, which works because
    // every earlier part also ends on a block boundary.
    out.append((block - out.size() % block) % block, '\0');
}

void appendHeader(std::string& out, char type, const std::string& name, size_t size,
                  const std::string& link, unsigned mode) {
    char header[block];
    std::memset(header, 0, block);
    // A name of exactly 100 bytes fills the field without a NUL, which tar permits. A longer one
    // is cut here, and appendMember has already put the full name in a pax record.
    std::memcpy(header, name.data(), std::min<size_t>(name.size(), 100));
    putOctal(header + 100, 8, mode);
    putOctal(header + 108, 8, 0);
    putOctal(header + 116, 8, 0);
    putOctal(header + 124, 12, size);
    putOctal(header + 136, 12, 1700000000);
    // The checksum is defined over the header with its own field read as spaces, so this fill must
    // come before the sum, and every other field must be set by then too.
    std::memset(header + 148, ' ', 8);
    header[156] = type;
    std::memcpy(header + 157, link.data(), std::min<size_t>(link.size(), 100));
    // Six bytes, so that the NUL after "ustar" is copied as part of the magic.
    std::memcpy(header + 257, "ustar", 6);
    std::memcpy(header + 263, "00", 2);
    unsigned sum = 0;
    for (unsigned char c : header) {
        sum += c;
    }
    putOctal(header + 148, 7, sum); // six digits, NUL, then the space already there

    out.append(header, block);
}

void appendMember(std::string& out, char type, const std::string& name, const std::string& data,
                  unsigned mode) {
    const std::string link = type == '2' ? data : std::string();
    // One long value is enough to write the extension, and the path record then goes in even if
    // only the link target is long.
    if (name.size() > 100 || link.size() > 100) {
        std::string pax = paxRecord("path", name);
        if (!link.empty()) {
            pax += paxRecord("linkpath", link);
        }
        // An 'x' header applies to the member right after it, so nothing may be written between
        // this and the real header.
        appendHeader(out, 'x', "PaxHeader", pax.size(), "", 0644);
        out += pax;
        padToBlock(out);
    }
    // Only files have data blocks. A link's target sits in the header, and a nonzero size would
    // make a reader take the next header for data.
    const size_t size = type == '0' ? data.size() : 0;
    appendHeader(out, type, name, size, link, mode);
    if (size > 0) {
        out += data;
        padToBlock(out);
    }
}

} // namespace

void DiskImageBuilder::declare(std::string_view volume) {
    // Repeated declarations are ignored, so a volume's folder appears once however many members
    // name it.
    if (std::find(volumes_.begin(), volumes_.end(), volume) != volumes_.end()) {
        return;
    }
    volumes_.emplace_back(volume);
    members_.push_back({'5', std::string(volume) + "/", "", 0755});
}

DiskImageBuilder& DiskImageBuilder::volume(std::string_view name) {
    declare(name);
    return *this;
}

DiskImageBuilder& DiskImageBuilder::folder(std::string_view volume, std::string_view path,
                                           unsigned mode) {
    declare(volume);
    members_.push_back({'5', std::string(volume) + "/" + std::string(path) + "/", "", mode});
    return *this;
}

DiskImageBuilder& DiskImageBuilder::file(std::string_view volume, std::string_view path,
                                         std::string_view bytes, unsigned mode) {
    declare(volume);
    members_.push_back(
        {'0', std::string(volume) + "/" + std::string(path), std::string(bytes), mode});
    return *this;
}

DiskImageBuilder& DiskImageBuilder::symlink(std::string_view volume, std::string_view path,
                                            std::string_view target) {
    declare(volume);
    members_.push_back(
        {'2', std::string(volume) + "/" + std::string(path), std::string(target), 0777});
    return *this;
}

DiskImageBuilder& DiskImageBuilder::tree(std::string_view volume, std::string_view path,
                                         const fs::path& source) {
    const std::string base(path);
    // Unlike the entries below, the source itself is looked at through a symbolic link. The mask
    // keeps the permission, set-id and sticky bits.
    folder(volume, base, static_cast<unsigned>(fs::status(source).permissions()) & 07777);
    std::vector<fs::directory_entry> entries;
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
        entries.push_back(entry);
    }
    // Directory iteration has no fixed order. Sorting by path makes the archive repeatable and
    // puts each folder before its contents.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path() < b.path(); });
    for (const auto& entry : entries) {
        const std::string rel = base + "/" + entry.path().lexically_relative(source).string();
        const unsigned mode = static_cast<unsigned>(entry.symlink_status().permissions()) & 07777;
        // Links must be tested first, because is_directory() follows them and would record a link
        // to a folder as a folder.
        if (entry.is_symlink()) {
            symlink(volume, rel, fs::read_symlink(entry.path()).string());
        } else if (entry.is_directory()) {
            folder(volume, rel, mode);
        } else {
            file(volume, rel, readFile(entry.path()), mode);
        }
    }
    return *this;
}

DiskImageBuilder& DiskImageBuilder::rawFile(std::string_view name, std::string_view bytes) {
    // Declares no volume, so the name alone decides where the member lands.
    members_.push_back({'0', std::string(name), std::string(bytes), 0644});
    return *this;
}

DiskImageBuilder& DiskImageBuilder::withoutMarker() {
    marker_ = false;
    return *this;
}

std::string DiskImageBuilder::bytes() const {
    std::string out;
    if (marker_) {
        appendMember(out, '0', markerName, markerText, 0444);
    }
    for (const auto& member : members_) {
        appendMember(out, member.type, member.name, member.data, member.mode);
    }
    // Two zero blocks mark the end of a tar archive.
    out.append(2 * block, '\0');
    return out;
}

void DiskImageBuilder::write(const fs::path& path) const {
    writeFile(path, bytes());
}

} // namespace bramlet::test

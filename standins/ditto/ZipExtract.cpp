/*
 * Turns the entries of a ZIP archive into files, links and folders below an opened destination
 * folder. extractZip first has readDirectory locate, parse and check the whole directory, so a bad
 * name or record stops the run before the destination is opened. It then goes through the entries
 * in archive order, reaching parent folders through descriptors and passing contents from
 * readEntry to writeFile or writeLink. The const Archive is shared by all steps and is read by
 * absolute offset, so no file position links one read to the next. Problems surface as thrown
 * Failure objects.
 */
#include "ditto/ZipExtract.hpp"

#include "ditto/Destination.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zlib.h>

namespace ditto {
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t endSignature = 0x06054b50;
constexpr std::uint32_t zip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t zip64EndSignature = 0x06064b50;
constexpr std::uint32_t centralSignature = 0x02014b50;
constexpr std::uint32_t localSignature = 0x04034b50;
// The end record has 22 fixed bytes and a comment whose length is a 16-bit number, so it starts at
// most 65557 bytes before the end of the file.
constexpr std::size_t maxTail = 22 + 65535;
constexpr unsigned unixHost = 3;

// Reads the low byte first whatever the host's byte order: bytes 50 4b give 0x4b50. The caller
// must have checked that the bytes exist.
std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
// The casts come before the shifts because p[3] << 24 on a plain int would overflow for bytes from
// 0x80 up.
std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t le64(const unsigned char* p) {
    return static_cast<std::uint64_t>(le32(p)) | static_cast<std::uint64_t>(le32(p + 4)) << 32;
}

// The open archive and its size, fixed at opening. All reads pass the bounds check in read(), so
// offsets and lengths taken from the archive can be handed to it unchecked.
class Archive {
public:
    explicit Archive(const fs::path& path) : shown_(path.string()) {
        // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the
        // regular-file test below then rejects it.
        fd_ = Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        struct stat st {};
        if (!fd_ || ::fstat(fd_.get(), &st) != 0) {
            throw Failure(shown_ + ": " + std::strerror(errno));
        }
        if (!S_ISREG(st.st_mode)) {
            throw Failure("Couldn't read PKZip signature");
        }
        size_ = static_cast<std::uint64_t>(st.st_size);
    }

    std::uint64_t size() const { return size_; }
    const std::string& shown() const { return shown_; }

    // Exactly `count` bytes at `offset`, or a corrupt-archive failure.
    std::vector<unsigned char> read(std::uint64_t offset, std::uint64_t count) const {
        // Compares by subtraction because offset + count could wrap around for 64-bit values from
        // the archive. The first test guarantees that size_ - offset does not go below zero.
        if (offset > size_ || count > size_ - offset) {
            throw Failure(shown_ + ": archive is truncated or corrupt");
        }
        std::vector<unsigned char> bytes(count);
        std::uint64_t done = 0;
        while (done < count) {
            const ssize_t n = ::pread(fd_.get(), bytes.data() + done, count - done,
                                      static_cast<off_t>(offset + done));
            // Zero means the file has become shorter than size_; without this case the loop would
            // never end.
            if (n <= 0) {
                throw Failure(shown_ + ": archive is truncated or corrupt");
            }
            done += static_cast<std::uint64_t>(n);
        }
        return bytes;
    }

private:
    Fd fd_;
    std::string shown_;
    std::uint64_t size_ = 0;
};

// One record of the central directory. The sizes and localOffset begin as 32-bit values that
// readExtra may widen, and parts holds the checked name, empty for a name such as "./".
struct Entry {
    std::string name;
    std::uint16_t madeBy = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t dosTime = 0;
    std::uint16_t dosDate = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint32_t attributes = 0;
    std::uint64_t localOffset = 0;
    std::int64_t unixTime = -1; // from the extended-timestamp extra field, when present
    std::vector<std::string> parts;

    // For madeBy with high byte 3 the upper half of attributes is a Unix st_mode: 0x81A40000 gives
    // 0x81A4, which is octal 100644, a regular file with mode 0644. Otherwise the result is 0,
    // which the writers replace by a default mode.
    mode_t unixMode() const {
        return (madeBy >> 8) == unixHost ? static_cast<mode_t>(attributes >> 16) : 0;
    }
    bool isLink() const { return S_ISLNK(unixMode()); }
    // The trailing "/" marks folders in archives that carry no Unix mode.
    bool isFolder() const { return S_ISDIR(unixMode()) || (!name.empty() && name.back() == '/'); }
};

// Walks the extra field as blocks of a 2-byte id, a 2-byte size and data. Unknown ids are stepped
// over, and a rest of under 4 bytes is ignored.
void readExtra(Entry& entry, const unsigned char* extra, std::size_t length) {
    std::size_t at = 0;
    while (at + 4 <= length) {
        const std::uint16_t id = le16(extra + at);
        const std::size_t size = le16(extra + at + 2);
        const unsigned char* data = extra + at + 4;
        // A block that claims more bytes than remain ends the walk; values taken from earlier
        // blocks stay.
        if (at + 4 + size > length) {
            return;
        }
        if (id == 0x0001) {
            std::size_t used = 0;
            // The ZIP64 block stores a 64-bit value just for the fields whose 32-bit form is all
            // ones, packed without gaps. If localOffset alone is flagged, its value is in the
            // first 8 bytes, so used may advance for flagged fields only.
            auto take = [&](std::uint64_t& field, bool flagged) {
                if (flagged && used + 8 <= size) {
                    field = le64(data + used);
                    used += 8;
                }
            };
            // These three calls must keep this order, which is the order of the values in the
            // block.
            take(entry.size, entry.size == 0xFFFFFFFF);
            take(entry.compressedSize, entry.compressedSize == 0xFFFFFFFF);
            take(entry.localOffset, entry.localOffset == 0xFFFFFFFF);
        } else if (id == 0x5455 && size >= 5 && (data[0] & 1)) {
            // The signed cast makes times before 1970 negative, and entryTime then uses the DOS
            // date instead.
            entry.unixTime = static_cast<std::int32_t>(le32(data + 1));
        }
        at += 4 + size;
    }
}

// A name or link target is used as a C string, where "..\0" reads "..", and a line break in it
// would split the lines it is reported in.
bool hasControlByte(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would count as below
        // 0x20 without this cast.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// Splits a name into the components that are later opened one at a time: "a//./b/" gives "a" and
// "b".
std::vector<std::string> nameParts(const std::string& name, const std::string& shown) {
    if (hasControlByte(name)) {
        throw Failure(shown + ": file name holds a control character, not extracting");
    }
    if (!name.empty() && name.front() == '/') {
        throw Failure(shown + ": " + name + ": absolute path in archive, not extracting");
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The "<=" handles the piece after the last "/", which may be empty. With end at name.size(),
    // start becomes size + 1 and the loop stops.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        std::string part = name.substr(start, end - start);
        // Refused wherever it stands, so "a/../b" fails although it would stay inside.
        if (part == "..") {
            throw Failure(shown + ": " + name + ": path escapes the destination, not extracting");
        }
        if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    return parts;
}

// Finds the end record, takes the directory's place from it or from its ZIP64 counterpart, and
// parses the records one after another.
std::vector<Entry> readDirectory(const Archive& archive) {
    const std::uint64_t size = archive.size();
    if (size < 22) {
        throw Failure("Couldn't read PKZip signature");
    }
    const std::uint64_t tailLength = std::min<std::uint64_t>(size, maxTail);
    const auto tail = archive.read(size - tailLength, tailLength);
    std::size_t found = SIZE_MAX;
    // Scans backwards from the last position where 22 bytes fit: a 30-byte tail is tried from 8
    // down to 0. The size check above keeps the subtraction from wrapping.
    for (std::size_t i = tail.size() - 22 + 1; i-- > 0;) {
        // The comment length must lead exactly to the end of the file, so signature bytes that
        // merely occur inside a comment do not match on their own.
        if (le32(&tail[i]) == endSignature && i + 22 + le16(&tail[i + 20]) == tail.size()) {
            found = i;
            break;
        }
    }
    if (found == SIZE_MAX) {
        throw Failure("Couldn't read PKZip signature");
    }
    const unsigned char* end = &tail[found];
    const std::uint64_t endOffset = size - tailLength + found;
    std::uint64_t directorySize = le32(end + 12);
    std::uint64_t directoryOffset = le32(end + 16);
    // A ZIP64 locator takes the 20 bytes right before the end record; with less room there cannot
    // be one.
    if (endOffset >= 20) {
        const auto locator = archive.read(endOffset - 20, 20);
        if (le32(locator.data()) == zip64LocatorSignature) {
            const auto record = archive.read(le64(&locator[8]), 56);
            if (le32(record.data()) != zip64EndSignature) {
                throw Failure(archive.shown() + ": archive is truncated or corrupt");
            }
            // A 32-bit field that holds a value rather than the placeholder must name the same
            // directory as the ZIP64 record, or the archive holds two directories.
            const std::uint64_t wideSize = le64(&record[40]);
            const std::uint64_t wideOffset = le64(&record[48]);
            if ((directorySize != 0xFFFFFFFF && directorySize != wideSize) ||
                (directoryOffset != 0xFFFFFFFF && directoryOffset != wideOffset)) {
                throw Failure(archive.shown() + ": archive is truncated or corrupt");
            }
            directorySize = wideSize;
            directoryOffset = wideOffset;
        }
    }
    const auto directory = archive.read(directoryOffset, directorySize);
    std::vector<Entry> entries;
    std::size_t at = 0;
    // Runs by bytes, not by the record count in the end record, so the records must fill the
    // directory exactly.
    while (at < directory.size()) {
        const unsigned char* h = &directory[at];
        // The length test comes first because le32 and the field reads below need the 46 fixed
        // bytes.
        if (directory.size() - at < 46 || le32(h) != centralSignature) {
            throw Failure(archive.shown() + ": archive is truncated or corrupt");
        }
        const std::size_t nameLength = le16(h + 28);
        const std::size_t extraLength = le16(h + 30);
        const std::size_t commentLength = le16(h + 32);
        if (directory.size() - at - 46 < nameLength + extraLength + commentLength) {
            throw Failure(archive.shown() + ": archive is truncated or corrupt");
        }
        Entry entry;
        entry.madeBy = le16(h + 4);
        entry.flags = le16(h + 8);
        entry.method = le16(h + 10);
        entry.dosTime = le16(h + 12);
        entry.dosDate = le16(h + 14);
        entry.crc = le32(h + 16);
        entry.compressedSize = le32(h + 20);
        entry.size = le32(h + 24);
        entry.attributes = le32(h + 38);
        entry.localOffset = le32(h + 42);
        entry.name.assign(reinterpret_cast<const char*>(h + 46), nameLength);
        // Needs the 32-bit sizes and offset already set, as their all-ones values decide what is
        // read from the ZIP64 block.
        readExtra(entry, h + 46 + nameLength, extraLength);
        entry.parts = nameParts(entry.name, archive.shown());
        entries.push_back(std::move(entry));
        at += 46 + nameLength + extraLength + commentLength;
    }
    return entries;
}

// Streams the entry's bytes, inflated when deflated, to `sink` in pieces, then checks their
// count and CRC-32 against the directory.
template <typename Sink> void readEntry(const Archive& archive, const Entry& entry, Sink&& sink) {
    const std::string shown = archive.shown() + ": " + entry.name;
    if (entry.flags & 1) {
        throw Failure(shown + ": encrypted entries are not supported");
    }
    if (entry.method != 0 && entry.method != 8) {
        throw Failure(shown + ": unsupported compression method " + std::to_string(entry.method));
    }
    const auto local = archive.read(entry.localOffset, 30);
    if (le32(local.data()) != localSignature) {
        throw Failure(archive.shown() + ": archive is truncated or corrupt");
    }
    // The local header has its own name and extra lengths, which may differ from the directory's.
    // With the header at 100, a 5-byte name and 28 extra bytes, the data starts at 163.
    std::uint64_t offset = entry.localOffset + 30 + le16(&local[26]) + le16(&local[28]);
    std::uint64_t left = entry.compressedSize;
    std::uint64_t produced = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    // Counts before passing on, so an entry that inflates to more than its declared size fails
    // before the surplus reaches the sink.
    auto deliver = [&](const unsigned char* bytes, std::size_t count) {
        produced += count;
        if (produced > entry.size) {
            throw Failure(archive.shown() + ": archive is truncated or corrupt");
        }
        crc = crc32(crc, bytes, static_cast<uInt>(count));
        sink(reinterpret_cast<const char*>(bytes), count);
    };
    z_stream stream{};
    // Negative window bits select raw deflate data without a zlib header, which is how ZIP stores
    // it.
    if (entry.method == 8 && inflateInit2(&stream, -15) != Z_OK) {
        throw Failure(shown + ": cannot inflate");
    }
    // Frees the inflate state on every way out, including a Failure thrown by the sink. For stored
    // entries inflateInit2 did not run, so active is false.
    struct StreamEnd {
        z_stream* stream;
        bool active;
        ~StreamEnd() {
            if (active) {
                inflateEnd(stream);
            }
        }
    } streamEnd{&stream, entry.method == 8};
    int result = Z_OK;
    constexpr std::uint64_t pieceSize = 1 << 20;
    // The second condition sends a deflated entry with no compressed bytes through inflate once,
    // where it fails as corrupt instead of passing for an empty file.
    while (left > 0 || (entry.method == 8 && result == Z_OK)) {
        const std::uint64_t count = std::min(left, pieceSize);
        auto piece = archive.read(offset, count);
        offset += count;
        left -= count;
        if (entry.method == 0) {
            deliver(piece.data(), piece.size());
            continue;
        }
        stream.next_in = piece.data();
        stream.avail_in = static_cast<uInt>(piece.size());
        unsigned char buffer[1 << 16];
        // A full output buffer can mean that more output is waiting, so inflate runs again before
        // the next piece is read.
        do {
            stream.next_out = buffer;
            stream.avail_out = sizeof buffer;
            result = inflate(&stream, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END && !(result == Z_BUF_ERROR && left > 0)) {
                throw Failure(archive.shown() + ": archive is truncated or corrupt");
            }
            deliver(buffer, sizeof buffer - stream.avail_out);
        } while (result == Z_OK && stream.avail_out == 0);
        // Z_BUF_ERROR gets here only while input is left and means that inflate needs the next
        // piece, so the outer loop goes on.
        if (result == Z_BUF_ERROR) {
            result = Z_OK;
        }
        // All input is used up but the deflate stream has not announced its end, so it was cut
        // short.
        if (result == Z_OK && left == 0 && stream.avail_in == 0) {
            throw Failure(archive.shown() + ": archive is truncated or corrupt");
        }
    }
    if (produced != entry.size || crc != entry.crc) {
        throw Failure(archive.shown() + ": archive is truncated or corrupt");
    }
}

// Prefers the extended timestamp and otherwise unpacks the DOS fields as local time, with seconds
// in steps of two. Date 0x5A21 holds 45, 1 and 1, that is 1980 + 45 = 2025, January, day 1; time
// 0x6000 is 12:00:00.
timespec entryTime(const Entry& entry) {
    if (entry.unixTime >= 0) {
        return {static_cast<time_t>(entry.unixTime), 0};
    }
    std::tm tm{};
    tm.tm_year = ((entry.dosDate >> 9) & 0x7f) + 80;
    tm.tm_mon = ((entry.dosDate >> 5) & 0x0f) - 1;
    tm.tm_mday = entry.dosDate & 0x1f;
    tm.tm_hour = (entry.dosTime >> 11) & 0x1f;
    tm.tm_min = (entry.dosTime >> 5) & 0x3f;
    tm.tm_sec = (entry.dosTime & 0x1f) * 2;
    // Lets mktime work out whether daylight saving time applied on that date.
    tm.tm_isdst = -1;
    return {std::mktime(&tm), 0};
}

// Opens (creating as needed) the folders of parts[0 .. count) below root, refusing links.
Fd openFolders(int root, const Entry& entry, std::size_t count) {
    // Works on a duplicate, so with count 0 the caller gets a second descriptor for the root
    // folder and root itself stays open.
    Fd folder(::dup(root));
    std::string shown;
    for (std::size_t i = 0; i < count; ++i) {
        shown += (i ? "/" : "") + entry.parts[i];
        folder = openOrMakeFolder(folder.get(), entry.parts[i], 0755, shown);
    }
    return folder;
}

void writeFile(const Archive& archive, int parent, const Entry& entry) {
    const std::string& name = entry.parts.back();
    // Must come before the open, since O_EXCL fails when the name is still taken.
    removeExistingFile(parent, name, entry.name);
    // Mode 0600 keeps the file private to its owner until the contents are complete and checked.
    Fd out(
        ::openat(parent, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out) {
        throw Failure(entry.name + ": " + std::strerror(errno));
    }
    readEntry(archive, entry, [&](const char* bytes, std::size_t count) {
        // write may accept fewer bytes than asked, so the rest is offered again.
        for (std::size_t done = 0; done < count;) {
            const ssize_t n = ::write(out.get(), bytes + done, count - done);
            if (n < 0) {
                throw Failure(entry.name + ": " + std::strerror(errno));
            }
            done += static_cast<std::size_t>(n);
        }
    });
    // Drops the file type and keeps permission, set-id and sticky bits. Without a Unix mode the
    // file gets 0644.
    const mode_t mode = entry.unixMode() & 07777;
    (void)::fchmod(out.get(), mode ? mode : 0644);
    // Set after the last write, which would otherwise move the modification time again.
    const timespec times[2] = {entryTime(entry), entryTime(entry)};
    (void)::futimens(out.get(), times);
}

// A link entry's contents are its target path. readEntry has compared the CRC by the time it
// returns, so a damaged target never becomes a link.
void writeLink(const Archive& archive, int parent, const Entry& entry) {
    std::string target;
    readEntry(archive, entry,
              [&](const char* bytes, std::size_t count) { target.append(bytes, count); });
    if (hasControlByte(target)) {
        throw Failure(archive.shown() + ": " + entry.name +
                      ": link target holds a control character, not extracting");
    }
    const std::string& name = entry.parts.back();
    removeExistingFile(parent, name, entry.name);
    if (::symlinkat(target.c_str(), parent, name.c_str()) != 0) {
        throw Failure(entry.name + ": " + std::strerror(errno));
    }
    // Applied to the link itself; following it would change the time of whatever it points to.
    const timespec times[2] = {entryTime(entry), entryTime(entry)};
    (void)::utimensat(parent, name.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

} // namespace

void extractZip(const fs::path& archivePath, const fs::path& destination, const fs::path& macRoot) {
    const Archive archive(archivePath);
    const std::vector<Entry> entries = readDirectory(archive);
    Fd root = openDestination(destination, macRoot);
    // Points into entries, which is const and so never moves its elements.
    std::vector<const Entry*> folders;
    for (const Entry& entry : entries) {
        // Names such as "./" have no parts, and the code below relies on at least one for
        // parts.back() and size() - 1.
        if (entry.parts.empty()) {
            continue;
        }
        if (entry.isFolder()) {
            openFolders(root.get(), entry, entry.parts.size());
            folders.push_back(&entry);
            continue;
        }
        Fd parent = openFolders(root.get(), entry, entry.parts.size() - 1);
        if (entry.isLink()) {
            writeLink(archive, parent.get(), entry);
        } else {
            writeFile(archive, parent.get(), entry);
        }
    }
    // Folder modes and times last, deepest first, so a read-only folder can still be filled
    // and its time is not disturbed by its children.
    std::stable_sort(folders.begin(), folders.end(), [](const Entry* a, const Entry* b) {
        return a->parts.size() > b->parts.size();
    });
    for (const Entry* folderEntry : folders) {
        const Entry& entry = *folderEntry;
        // Opening each folder afresh keeps the number of open descriptors independent of how many
        // folders the archive has.
        Fd folder = openFolders(root.get(), entry, entry.parts.size());
        const mode_t mode = entry.unixMode() & 07777;
        (void)::fchmod(folder.get(), mode ? mode : 0755);
        const timespec times[2] = {entryTime(entry), entryTime(entry)};
        (void)::futimens(folder.get(), times);
    }
}

} // namespace ditto

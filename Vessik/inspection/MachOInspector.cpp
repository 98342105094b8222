/*
 * Tells which processor families a plug-in's executable supports from the start of its Mach-O
 * file. The path overload of bundleArchitecture opens the bundle folder, reads the executable's
 * name and hands both to the descriptor overload, which tries the named file before it lists the
 * folder. Each candidate goes through fileArchitectureAt to headerArchitecture, which classifies
 * thin files itself and passes fat ones to fatArchitecture. An empty result from
 * fileArchitectureAt means the file could not be opened, while unknown means it was opened but not
 * classified; only the former sends a named executable on to the listing.
 */
#include "Vessik/inspection/MachOInspector.hpp"

#include "Vessik/base/ByteOrder.hpp"
#include "Vessik/base/FileDescriptor.hpp"
#include "Vessik/base/FolderEntries.hpp"
#include "Vessik/base/Versioning.hpp"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <optional>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace vessik::MachOInspector {
namespace {

// Large enough for the biggest table accepted: an 8-byte header and 64 entries of 32 bytes take
// 2056 bytes.
constexpr std::size_t headerReadBytes = 4096;
constexpr std::uint32_t maxFatArchitectures = 64;

enum class Family { intel, arm, other };

Family familyOf(std::uint32_t cpuType) {
    switch (cpuType) {
    case 0x7:       // x86
    case 0x1000007: // x86-64
        return Family::intel;
    case 0x100000c: // arm64 and arm64e
    case 0x200000c: // arm64_32
        return Family::arm;
    default:
        return Family::other;
    }
}

using ByteOrder::bigEndian32;
using ByteOrder::littleEndian32;

// The CPU type is the first field of an entry in both table layouts, so only the stride differs:
// 20 or 32 bytes. The caller must have checked for 8 bytes, because the count is read at offset 4
// without a test.
BinaryArchitecture fatArchitecture(std::string_view bytes, std::size_t stride) {
    const std::uint32_t count = bigEndian32(bytes, 4);
    if (count < 1 || count > maxFatArchitectures)
        return BinaryArchitecture::unknown;
    bool arm = false;
    bool intel = false;
    for (std::size_t i = 0; i < count; ++i) {
        // With stride 20 the entries start at 8, 28 and 48. Four bytes suffice, so an entry cut
        // off after its CPU type still counts.
        const std::size_t at = 8 + stride * i;
        if (bytes.size() < at + 4)
            break; // a short file is judged on the entries it holds
        switch (familyOf(bigEndian32(bytes, at))) {
        case Family::intel:
            intel = true;
            break;
        case Family::arm:
            arm = true;
            break;
        case Family::other:
            break;
        }
    }
    if (arm && intel)
        return BinaryArchitecture::universal;
    if (arm)
        return BinaryArchitecture::appleSilicon;
    if (intel)
        return BinaryArchitecture::intelOnly;
    return BinaryArchitecture::unknown;
}

// Links followed; none when the name is no regular file this process can open. A FIFO or
// device is never opened: reading one could block or have effects, and it is no executable.
std::optional<BinaryArchitecture> fileArchitectureAt(int folderFd, const char* name) {
    RegularFileOpen opened = openRegularFileForReadingAt(folderFd, name);
    if (!opened.fd)
        return std::nullopt;
    char buffer[headerReadBytes];
    ssize_t n;
    // Repeats only a read that a signal interrupted.
    do {
        n = ::read(opened.fd.get(), buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    // Also catches a failed read, whose -1 must not reach the cast to size_t below.
    if (n < 8)
        return BinaryArchitecture::unknown;
    return headerArchitecture(std::string_view(buffer, static_cast<std::size_t>(n)));
}

} // namespace

BinaryArchitecture headerArchitecture(std::string_view bytes) {
    if (bytes.size() < 8)
        return BinaryArchitecture::unknown;
    const std::uint32_t magic = bigEndian32(bytes, 0);
    if (magic == 0xcafebabf)
        return fatArchitecture(bytes, 32);
    if (magic == 0xcafebabe)
        return fatArchitecture(bytes, 20);

    // 0xfeedface and 0xfeedfacf differ only in the lowest bit.
    std::optional<std::uint32_t> cpuType;
    // The CPU type has to be read in the byte order in which the magic matched. Bytes cf fa ed fe
    // give 0xfeedfacf as little-endian, and clearing the lowest bit leaves 0xfeedface.
    if ((littleEndian32(bytes, 0) & ~1u) == 0xfeedface)
        cpuType = littleEndian32(bytes, 4);
    else if ((magic & ~1u) == 0xfeedface)
        cpuType = bigEndian32(bytes, 4);
    if (!cpuType)
        return BinaryArchitecture::unknown;
    switch (familyOf(*cpuType)) {
    case Family::intel:
        return BinaryArchitecture::intelOnly;
    case Family::arm:
        return BinaryArchitecture::appleSilicon;
    case Family::other:
        return BinaryArchitecture::unknown;
    }
    return BinaryArchitecture::unknown;
}

BinaryArchitecture fileArchitecture(const std::filesystem::path& file) {
    return fileArchitectureAt(AT_FDCWD, file.c_str()).value_or(BinaryArchitecture::unknown);
}

BinaryArchitecture bundleArchitecture(const std::filesystem::path& bundle) {
    const FileDescriptor folder = openFolderToSearch(bundle.c_str(), 0);
    if (!folder)
        return BinaryArchitecture::unknown;
    constexpr std::string_view key = "CFBundleExecutable";
    return bundleArchitecture(folder.get(),
                              Versioning::infoPlistValues(folder.get(), std::span(&key, 1))[0]);
}

BinaryArchitecture bundleArchitecture(int bundleFolderFd,
                                      const std::optional<std::string>& executableName) {
    // The named executable is opened straight from the bundle; the folder only when listing.
    if (executableName) {
        // A named file that opens but is no Mach-O file ends the search as unknown; its neighbours
        // are not tried.
        const std::string named = "Contents/MacOS/" + *executableName;
        if (const std::optional<BinaryArchitecture> architecture =
                fileArchitectureAt(bundleFolderFd, named.c_str()))
            return *architecture;
    }
    FileDescriptor folder(
        ::openat(bundleFolderFd, "Contents/MacOS", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return BinaryArchitecture::unknown;

    FolderEntries listing(folder.get());
    while (const std::optional<FolderEntries::Entry> entry = listing.next()) {
        // Skips "." and ".." along with hidden files.
        const char* name = entry->name.data();
        if (name[0] == '.')
            continue;
        struct stat status {};
        // A symbolic link is not a regular file here, whatever it points at.
        if (::fstatat(folder.get(), name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode))
            continue;
        // An unclassified file, such as a script, does not stop the search for a later executable.
        const BinaryArchitecture architecture =
            fileArchitectureAt(folder.get(), name).value_or(BinaryArchitecture::unknown);
        if (architecture != BinaryArchitecture::unknown)
            return architecture;
    }
    return BinaryArchitecture::unknown;
}

} // namespace vessik::MachOInspector

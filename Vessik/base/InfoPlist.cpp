/*
 * Looks up keys in the dictionary at the root of a property list and returns their values as text.
 * The file functions first read the whole file into memory under a size limit, then the bytes are
 * parsed and each key is looked up in the resulting tree. Failures at any of these stages become
 * missing values: the public file functions catch what is thrown below them. Look-ups of several
 * keys share one tree, and values are copied out before it is released.
 */
#include "Vessik/base/InfoPlist.hpp"

#include "Vessik/base/FileDescriptor.hpp"
#include "Vessik/base/Limits.hpp"
#include "Vessik/base/PropertyList.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fcntl.h>
#include <plist/plist.h>
#include <unistd.h>

namespace vessik::InfoPlist {

namespace {

// The copy matters: the pointer from the library refers to text held by the node, which goes away
// with the tree.
std::optional<std::string> text(plist_t node) {
    switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
        // By pointer and length: the copying accessor asserts on a NUL inside the text.
        std::uint64_t length = 0;
        const char* value = plist_get_string_ptr(node, &length);
        if (!value) {
            return std::nullopt;
        }
        return std::string(value, static_cast<std::size_t>(length));
    }
    case PLIST_UINT: {
        // The parser keeps signed integers in this field as their two's complement.
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // The cast restores the sign: -1 is held as 18446744073709551615 and comes out as "-1".
        return std::to_string(static_cast<std::int64_t>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        char buffer[64];
        // to_chars writes the shortest digits that read back as the same value, 0.5 as "0.5" and
        // 2.0 as "2", independent of the locale. It adds no NUL, so the string is built up to the
        // returned end.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        return std::string(buffer, end);
    }
    case PLIST_BOOLEAN: {
        std::uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return value ? "1" : "0";
    }
    default:
        return std::nullopt;
    }
}

// Reads at most one byte more than the limit, so an oversized file is seen as such.
std::optional<std::string> readSmallRegularFile(int folderFd, const char* path) {
    RegularFileOpen opened = openRegularFileForReadingAt(folderFd, path);
    const auto limit = static_cast<std::size_t>(PluginConstants::maxMetadataBytes);
    // Refuses a file already too large before allocating anything for it. The limit is checked
    // again while reading, because the file may grow after it was opened.
    if (!opened.fd || opened.size > limit) {
        return std::nullopt;
    }
    // The spare byte lets a file of unchanged size end in a short read: 100 bytes go into a buffer
    // of 101, and used equals the opening size with room left. An empty file gets a buffer of 1
    // byte, reads 0 and gives an empty string.
    std::string bytes(static_cast<std::size_t>(opened.size) + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        // A full buffer means the file has grown. The buffer doubles but stops at limit + 1; when
        // that is full too, the file exceeds the limit and is refused.
        if (used == bytes.size()) {
            if (bytes.size() > limit) {
                return std::nullopt;
            }
            bytes.resize(std::min(bytes.size() * 2, limit + 1));
        }
        const ssize_t count = ::read(opened.fd.get(), bytes.data() + used, bytes.size() - used);
        if (count > 0) {
            used += static_cast<std::size_t>(count);
            // A short read that ends at the size the file had when opened is its end: the read
            // that would say so is spared.
            if (used < bytes.size() && used == opened.size) {
                bytes.resize(used);
                return bytes;
            }
        } else if (count == 0) {
            bytes.resize(used);
            return bytes;
        } else if (errno != EINTR) {
            return std::nullopt;
        }
    }
}

std::optional<std::string> valueOf(plist_t root, std::string_view key) {
    // c_str() would end such a key at its NUL and find the value of a shorter key.
    if (key.find('\0') != std::string_view::npos) {
        return std::nullopt; // no key of a property list holds a NUL
    }
    const plist_t value = plist_dict_get_item(root, std::string(key).c_str());
    if (!value) {
        return std::nullopt;
    }
    return text(value);
}

// The result has one element per key, in the same order, whatever happens, so callers can index it
// by the key's position.
std::vector<std::optional<std::string>> valuesFromBytes(std::string_view plistBytes,
                                                        std::span<const std::string_view> keys) {
    std::vector<std::optional<std::string>> values(keys.size());
    try {
        const PropertyList::Tree root = PropertyList::parse(plistBytes);
        if (!root || plist_get_node_type(root.get()) != PLIST_DICT) {
            return values;
        }
        for (std::size_t i = 0; i < keys.size(); ++i) {
            values[i] = valueOf(root.get(), keys[i]);
        }
    } catch (...) {
        // An exception midway also discards the values already found: the caller gets all look-ups
        // or none.
        values.assign(keys.size(), std::nullopt);
    }
    return values;
}

} // namespace

std::optional<std::string> valueFromBytes(std::string_view plistBytes, std::string_view key) {
    // One key gives exactly one element, so front() exists even when parsing fails.
    return valuesFromBytes(plistBytes, std::span(&key, 1)).front();
}

std::optional<std::string> valueFromFile(const std::filesystem::path& plistFile,
                                         std::string_view key) {
    try {
        // AT_FDCWD makes a relative path start at the process's current folder; an absolute one is
        // unaffected.
        const std::optional<std::string> bytes = readSmallRegularFile(AT_FDCWD, plistFile.c_str());
        if (!bytes) {
            return std::nullopt;
        }
        return valueFromBytes(*bytes, key);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::string> stringFromFile(const std::filesystem::path& plistFile,
                                          std::string_view key) {
    try {
        const std::optional<std::string> bytes = readSmallRegularFile(AT_FDCWD, plistFile.c_str());
        if (!bytes || key.find('\0') != std::string_view::npos) {
            return std::nullopt;
        }
        const PropertyList::Tree root = PropertyList::parse(*bytes);
        if (!root || plist_get_node_type(root.get()) != PLIST_DICT) {
            return std::nullopt;
        }
        const plist_t value = plist_dict_get_item(root.get(), std::string(key).c_str());
        // The kind is tested before text() is called, since text() would turn a number or boolean
        // into a string as well.
        if (!value || plist_get_node_type(value) != PLIST_STRING) {
            return std::nullopt;
        }
        return text(value);
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<std::optional<std::string>> valuesFromFileAt(int folderFd, const char* relativePath,
                                                         std::span<const std::string_view> keys) {
    try {
        if (const std::optional<std::string> bytes = readSmallRegularFile(folderFd, relativePath)) {
            return valuesFromBytes(*bytes, keys);
        }
    } catch (...) {
    }
    // Reached when the file could not be read or something was thrown: still one empty element per
    // key, as from a failed parse.
    return std::vector<std::optional<std::string>>(keys.size());
}

} // namespace vessik::InfoPlist

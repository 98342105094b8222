/*
 * Takes path text apart and compares it byte by byte, without asking the file system or resolving
 * "." and "..". The pieces returned are views into the caller's text and last no longer than it
 * does. The plain-path check first uses the containment check, then holds each remaining piece to
 * the plain-name rule.
 */
#include "Vessik/base/PathText.hpp"

namespace vessik::PathText {

std::string_view lastPathComponent(std::string_view path) {
    // Stopping at one byte keeps the root: "///" shrinks to "/", not to nothing.
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    if (path == "/") {
        return path;
    }
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view pathExtension(std::string_view path) {
    const std::string_view name = lastPathComponent(path);
    const std::size_t dot = name.rfind('.');
    if (name == "/" || dot == std::string_view::npos) {
        return {};
    }
    return name.substr(dot + 1);
}

bool hasControlByte(std::string_view text) {
    for (const char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for control
        // bytes.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return true;
        }
    }
    return false;
}

bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && !hasControlByte(name);
}

namespace {

bool sameName(std::string_view a, std::string_view b, LetterCase letterCase) {
    return letterCase == LetterCase::ignored ? equalIgnoringASCIICase(a, b) : a == b;
}

} // namespace

bool isAtOrBelow(std::string_view path, std::string_view folder, LetterCase letterCase) {
    if (path.size() < folder.size() ||
        !sameName(path.substr(0, folder.size()), folder, letterCase)) {
        return false;
    }
    // `folder` must come without a trailing slash: for "/a/" and "/a/b" the byte tested is "b", so
    // the answer is false.
    return path.size() == folder.size() || path[folder.size()] == '/';
}

bool isPlainPathBelow(std::string_view path, std::string_view folder, LetterCase letterCase) {
    if (folder.empty() || path.size() <= folder.size() + 1 ||
        !isAtOrBelow(path, folder, letterCase)) {
        return false;
    }
    std::string_view below = path.substr(folder.size() + 1);
    // Doubled and trailing slashes leave an empty piece, which is no plain name: below "/a", both
    // "/a/b//c" and "/a/b/" are refused.
    for (std::size_t slash = below.find('/'); slash != std::string_view::npos;
         slash = below.find('/')) {
        if (!isPlainName(below.substr(0, slash))) {
            return false;
        }
        below.remove_prefix(slash + 1);
    }
    return isPlainName(below);
}

bool equalIgnoringASCIICase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace vessik::PathText

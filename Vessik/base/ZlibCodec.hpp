// The library's thin layer over zlib: a bounded inflate in 64 KiB steps for package metadata and
// ZIP link targets, and the matching deflate. Bytes travel in std::string.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vessik::ZlibCodec {

// zlib's windowBits: 47 (= 32 + 15) detects a zlib or gzip wrapper, -15 reads raw deflate.
inline constexpr int autoDetectWindowBits = 47;
inline constexpr int rawDeflateWindowBits = -15;

// Inflates `compressed`, refusing to produce more than `maximumOutput` bytes; bytes after the end
// of the stream are ignored. Throws PluginProblem.
std::string decompress(std::string_view compressed, int windowBits, std::size_t maximumOutput);

// A zlib stream of `data` at the default level. Throws PluginProblem.
std::string compress(std::string_view data);

} // namespace vessik::ZlibCodec

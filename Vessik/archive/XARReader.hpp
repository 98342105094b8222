// Reads a flat installer package's own metadata straight from its XAR container: the header, the
// zlib-compressed XML table of contents, and the heap ranges of the `Distribution` and
// `PackageInfo` entries. Nothing is extracted, written or run, and every size read or inflated is
// bounded, so a hostile package costs a few small reads at most.
#pragma once

#include "Vessik/base/XmlDocument.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace vessik::XARReader {

// One parsed document per `Distribution` or `PackageInfo` entry, in table-of-contents order
// (depth first). Throws PluginProblem for the container's own faults, std::system_error for file
// errors and XmlParseError for a table of contents or entry that is not well-formed.
std::vector<XmlDocument> readPackageMetadata(const std::filesystem::path& package);

// The 8 bytes at `offset`, most significant first; throws std::out_of_range when they leave
// `bytes`.
std::uint64_t readBigEndianUInt64(std::string_view bytes, std::size_t offset);

} // namespace vessik::XARReader

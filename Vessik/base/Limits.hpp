// The numeric limits shared by the application and the runner: sizes the readers accept, the
// free space demanded on top of an expected size, and how long tools and the runner may take.
#pragma once

#include <cstdint>

namespace vessik::PluginConstants {

inline constexpr std::int64_t maxMetadataBytes = 8388608;
inline constexpr std::int64_t diskHeadroomBytes = 2147483648;
inline constexpr std::int64_t archiveNestingLimit = 3;
// What the ZIP archives of one input may hold in all their layers together: far beyond any
// installer's, and extracted and listed within a minute or so.
inline constexpr std::uint64_t archiveEntryLimit = 100000;
inline constexpr std::int64_t archiveExpandedBytesLimit = std::int64_t{64} << 30;
inline constexpr std::int64_t runnerTimeoutSeconds = 1800;
inline constexpr std::int64_t toolTimeoutSeconds = 60;

} // namespace vessik::PluginConstants

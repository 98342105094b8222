// The numeric limits shared by the application and the runner: sizes the readers accept, the
// free space demanded on top of an expected size, and how long tools and the runner may take.
#pragma once

#include <cstdint>

namespace vessik::PluginConstants {

inline constexpr std::int64_t maxMetadataBytes = 8388608;
inline constexpr std::int64_t diskHeadroomBytes = 2147483648;
inline constexpr std::int64_t archiveNestingLimit = 3;
inline constexpr std::int64_t runnerTimeoutSeconds = 1800;
inline constexpr std::int64_t toolTimeoutSeconds = 60;

} // namespace vessik::PluginConstants

// Byte counts as text. File sizes as people read them: decimal units (1 KB = 1000 bytes), one
// unit per text, "bytes" below a kilobyte, shared by the inventory and the auditor's screens so a
// size reads the same everywhere. Free and needed disk space in the messages: binary gigabytes.
#pragma once

#include <cstdint>
#include <string>

namespace vessik {

// "0 bytes", "1 byte", "999 bytes", "12 KB" (whole kilobytes), "1.5 MB" (one decimal),
// "2.35 GB" (two decimals from gigabytes up); trailing zeros are dropped ("1 MB"), and a value
// that rounds up to 1000 of a unit is written in the next one ("1 MB", never "1000 KB").
std::string formatFileSize(std::int64_t bytes);

// Bytes as gigabytes (2^30) with one decimal: "1.5 GB".
std::string formatGigabytes(std::int64_t bytes);

} // namespace vessik

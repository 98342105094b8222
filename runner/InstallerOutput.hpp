// What the runner reads in the installer's output once it has exited: the lines it echoes into
// the live log, and whether the package asks for a restart.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrane {

// The installer writes the reasons for a failure last; the user sees at most this many lines.
inline constexpr std::size_t echoedLineCount = 40;

// The non-empty lines of the text, split at LF, CR, CR LF, VT, FF, U+0085, U+2028 and U+2029.
std::vector<std::string> outputLines(std::string_view text);
// The last echoedLineCount of outputLines, in order.
std::vector<std::string> linesToEcho(std::string_view text);
// "\brestart" anywhere in the text, letter case ignored.
bool requestsRestart(std::string_view text);

} // namespace kestrane

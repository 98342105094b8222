// Tool output and names from packages reach the scan log as arbitrary bytes: what the sanitizer
// lets through must be well-formed text whose only control characters are tabs and a line feed
// that opens the line, and a second pass must change nothing.
#include "Vessik/base/Text.hpp"
#include "Vessik/batch/BatchEngine.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string clean = vessik::BatchEngine::sanitizeLogText(bytes);
    if (vessik::Text::decodeLossy(clean) != clean) {
        std::abort();
    }
    std::string withoutBreaks = clean.starts_with('\n') ? clean.substr(1) : clean;
    std::erase_if(withoutBreaks, [](char c) { return c == '\t'; });
    if (vessik::Text::containsControlOrFormat(withoutBreaks)) {
        std::abort();
    }
    if (vessik::BatchEngine::sanitizeLogText(clean) != clean) {
        std::abort();
    }
    return 0;
}

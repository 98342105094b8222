// Tool output and names from packages reach the scan log as arbitrary bytes: what the sanitizer
// lets through must be well-formed text whose only control characters are tabs, a line feed that
// opens the line and the line feeds of a tool's own lines, each followed by the indent that keeps
// the next line from passing for one of the scan's own; a line without such breaks passes a
// second time unchanged.
#include "Vessik/base/Text.hpp"
#include "Vessik/batch/BatchEngine.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

constexpr std::string_view continuation = "\n      ";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string clean = vessik::BatchEngine::sanitizeLogText(bytes);
    if (vessik::Text::decodeLossy(clean) != clean) {
        std::abort();
    }
    std::string rest = clean.starts_with('\n') ? clean.substr(1) : clean;
    bool continued = false;
    for (std::size_t at = rest.find('\n'); at != std::string::npos; at = rest.find('\n', at)) {
        if (std::string_view(rest).substr(at).starts_with(continuation)) {
            continued = true;
        } else {
            std::abort();
        }
        rest.erase(at, 1);
    }
    std::erase_if(rest, [](char c) { return c == '\t'; });
    if (vessik::Text::containsControlOrFormat(rest)) {
        std::abort();
    }
    if (!continued && vessik::BatchEngine::sanitizeLogText(clean) != clean) {
        std::abort();
    }
    return 0;
}

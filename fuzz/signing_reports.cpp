// The codesign report comes from a tool reading a bundle anyone could have made: reading its
// Team ID and signer must never crash, and a Team ID found must be one the requirement accepts.
#include "Vessik/base/TextLines.hpp"
#include "Vessik/inspection/TrustInspector.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view report(reinterpret_cast<const char*>(data), size);
    if (const auto team = vessik::TrustInspector::teamIdentifier(report)) {
        if (!vessik::TrustInspector::teamRequirementArgument(*team)) {
            std::abort();
        }
    }
    if (const auto signer = vessik::TrustInspector::signerName(report)) {
        if (!signer->starts_with("Developer ID Application:")) {
            std::abort();
        }
    }
    for (const std::string& line : vessik::TextLines::nonEmptyLines(report)) {
        if (line.empty() || line.find('\n') != std::string::npos) {
            std::abort();
        }
        (void)vessik::TextLines::trimmedHorizontalSpace(line);
    }
    return 0;
}

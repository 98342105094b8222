// Tool output and file names reach the text helpers as arbitrary bytes.
#include "Vessik/base/Text.hpp"

#include "Vessik/base/UninstallerNames.hpp"

#include <cstdlib>

// Feeds one input to the text helpers and aborts when a property that ties their results together
// does not hold. The calls cast to void are made only to see that they return, whatever the bytes
// are.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string decoded = vessik::Text::decodeLossy(bytes);
    if (vessik::Text::decodeLossy(decoded) != decoded) {
        std::abort(); // the decoded text must be well-formed
    }
    const std::string trimmed = vessik::Text::trimmedWhitespace(bytes);
    // Trimming starts from the raw bytes, yet its result must be one unbroken piece of the decoded
    // text.
    if (trimmed.size() > decoded.size() || decoded.find(trimmed) == std::string::npos) {
        std::abort();
    }
    const std::string prefix = vessik::Text::graphemePrefix(bytes, 3);
    if (decoded.compare(0, prefix.size(), prefix) != 0) {
        std::abort();
    }
    if (!vessik::Text::canonicallyEqual(bytes, vessik::Text::canonicalForm(bytes))) {
        std::abort();
    }
    (void)vessik::Text::lowercased(bytes);
    (void)vessik::Text::graphemeCount(bytes);
    (void)vessik::Text::compareLocalizedStandard(bytes, "Synth 10");
    (void)vessik::PluginConstants::isUninstallerName(bytes);
    return 0;
}

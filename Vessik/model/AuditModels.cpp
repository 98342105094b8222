/*
 * Converts the audit's enums to and from their texts through one table for each enum, and decides
 * whether a vendor's download address is made of URL characters.
 */
#include "Vessik/model/AuditModels.hpp"

#include "Vessik/base/EnumText.hpp"

#include <cstring>

namespace vessik {

namespace {

// The enumerator's value is the index, so each table must keep its enum's order:
// InstallScope::user is 1 and gives "~/Library". A case added without its text would shift later
// texts or read past the end.
constexpr std::string_view scopeTexts[] = {"/Library", "~/Library"};
constexpr std::string_view architectureTexts[] = {"Apple Silicon", "Universal", "Intel-only",
                                                  "Unknown"};
constexpr std::string_view statusTexts[] = {"Unchecked", "Signed & Notarized", "Signed",
                                            "Unsigned / Invalid"};

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The characters of a URI reference (RFC 3986): unreserved, reserved and percent escapes.
bool isUrlText(std::string_view text) {
    static constexpr const char* allowed = "-._~:/?#[]@!$&'()*+,;=";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            continue;
        }
        if (c == '%') {
            // Both digits must lie within the text: "%2F" has length 3 and passes, "%2" has length
            // 2 and fails.
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) {
                return false;
            }
            i += 2;
            continue;
        }
        // strchr also finds the terminating zero of the allowed list, so a zero character has to
        // be ruled out first.
        if (c == '\0' || std::strchr(allowed, c) == nullptr) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string_view textValue(InstallScope scope) {
    return scopeTexts[static_cast<std::size_t>(scope)];
}

std::string_view textValue(BinaryArchitecture architecture) {
    return architectureTexts[static_cast<std::size_t>(architecture)];
}

std::string_view textValue(SignatureStatus status) {
    return statusTexts[static_cast<std::size_t>(status)];
}

std::optional<InstallScope> installScopeFromText(std::string_view text) {
    return enumFromText<InstallScope>(scopeTexts, text);
}

std::optional<BinaryArchitecture> binaryArchitectureFromText(std::string_view text) {
    return enumFromText<BinaryArchitecture>(architectureTexts, text);
}

std::optional<SignatureStatus> signatureStatusFromText(std::string_view text) {
    return enumFromText<SignatureStatus>(statusTexts, text);
}

std::optional<std::string> VendorInfo::downloadsPage() const {
    // The empty test is needed because isUrlText accepts an empty text. Only characters are
    // checked, so a relative reference passes too.
    if (downloadsURL.empty() || !isUrlText(downloadsURL)) {
        return std::nullopt;
    }
    return downloadsURL;
}

} // namespace vessik

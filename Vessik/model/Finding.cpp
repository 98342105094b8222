/*
 * Builds the text forms of a finding: its kind's name, a key for its subject and an identity
 * joined from both.
 */
#include "Vessik/model/Finding.hpp"

#include "Vessik/base/EnumText.hpp"
#include "Vessik/base/PathText.hpp"
#include "Vessik/base/Text.hpp"

namespace vessik {

namespace {

// Indexed by the enum's value, so the order must match Finding::Kind.
constexpr std::string_view kindTexts[] = {"skipped", "review", "unconfirmed"};

} // namespace

std::string_view textValue(Finding::Kind kind) {
    return kindTexts[static_cast<std::size_t>(kind)];
}

std::optional<Finding::Kind> findingKindFromText(std::string_view text) {
    return enumFromText<Finding::Kind>(kindTexts, text);
}

// Paths that differ only in case share a key. The "package " prefix keeps a label from equalling
// an absolute path.
std::string Finding::subjectKey() const {
    if (path) {
        return Text::lowercased(*path);
    }
    return "package " + packageLabel;
}

// The reason and current version are left out, so findings that differ only there share an id yet
// compare unequal.
std::string Finding::id() const {
    std::string identity(textValue(kind));
    identity += '|';
    identity += packageLabel;
    identity += '|';
    identity += subjectKey();
    identity += '|';
    identity += targetVersion;
    return identity;
}

std::string Finding::displayName() const {
    if (path) {
        return std::string(PathText::lastPathComponent(*path));
    }
    return packageLabel;
}

} // namespace vessik

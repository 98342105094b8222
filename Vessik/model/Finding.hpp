// A remark about one plan that the user must check; the runner sends them back in its events.
#pragma once

#include "Vessik/base/RecordEquality.hpp"
#include "Vessik/model/PlugInFormat.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace vessik {

struct Finding {
    enum class Kind { skipped, review, unconfirmed };

    Kind kind = Kind::review;
    std::string packageLabel;
    std::optional<PlugInFormat> format;
    std::optional<std::string> path;
    std::optional<std::string> currentVersion;
    std::string targetVersion;
    std::string reason;
    std::string step;

    // kind text | packageLabel | subjectKey | targetVersion
    std::string id() const;
    // The lower-cased path, else "package " + packageLabel.
    std::string subjectKey() const;
    // The last path component of path, else packageLabel.
    std::string displayName() const;

    auto fields() const {
        return std::tie(kind, packageLabel, format, path, currentVersion, targetVersion, reason,
                        step);
    }
    friend bool operator==(const Finding& a, const Finding& b) { return sameFields(a, b); }
};

// "skipped", "review", "unconfirmed".
std::string_view textValue(Finding::Kind kind);
std::optional<Finding::Kind> findingKindFromText(std::string_view text); // exact, case-sensitive

} // namespace vessik

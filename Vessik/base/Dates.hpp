// Points in time as the exchange formats carry them: seconds since 2001-01-01 00:00:00 UTC.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vessik {

struct Date {
    double secondsSinceReference = 0; // reference: 2001-01-01T00:00:00Z

    static Date now();
    // 0001-01-01 00:00:00 UTC: stands in for "no date" where dates are sorted.
    static Date distantPast();
    static Date fromUnixSeconds(double unixSeconds);
    double unixSeconds() const;
    friend bool operator==(const Date&, const Date&) = default;
    friend auto operator<=>(const Date&, const Date&) = default;
};

namespace Dates {

// "2025-03-01T13:30:05Z": UTC, whole seconds (the fraction is dropped).
std::string iso8601(Date date);
// Accepts exactly that form (no fraction, suffix Z).
std::optional<Date> parseIso8601(std::string_view text);
// Local time as "yyyy-MM-dd HHmmss".
std::string backupStamp(Date date);
// Whether a text has the backup-stamp form: "dddd-dd-dd dddddd", digits only.
bool isBackupStamp(std::string_view text);

} // namespace Dates
} // namespace vessik

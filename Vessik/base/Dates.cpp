/*
 * Converts between a count of seconds from the 2001 reference, Unix time and two fixed text forms.
 * Both formatters first round down to whole Unix seconds, then split them into calendar fields, in
 * UTC for the ISO form and in local time for the backup stamp. Parsing goes the other way for the
 * ISO form alone, checking the layout, then the digits, then the ranges before it converts.
 */
#include "Vessik/base/Dates.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace vessik {

namespace {

// Seconds from 1970-01-01T00:00:00Z to the reference date 2001-01-01T00:00:00Z.
constexpr double referenceUnixSeconds = 978307200.0;

// Does no bounds check: the caller must have made sure that `at + count` lies within the text.
bool parseDigits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return true;
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table. February has 29 days in 2000, divisible by
// 400, but 28 in 1900.
int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Whole seconds, rounded down so that a fraction never moves a date into the next second.
std::time_t wholeUnixSeconds(Date date) {
    // A plain cast would round toward zero: -0.5, half a second before 1970, must become -1 and
    // not 0.
    return static_cast<std::time_t>(std::floor(date.unixSeconds()));
}

} // namespace

Date Date::now() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return fromUnixSeconds(static_cast<double>(now.tv_sec) +
                           static_cast<double>(now.tv_nsec) / 1e9);
}

Date Date::distantPast() {
    // The 2000 Gregorian years before the reference hold 730485 days, and 730485 × 86400 =
    // 63113904000 seconds.
    return Date{-63113904000.0};
}

Date Date::fromUnixSeconds(double unixSeconds) {
    return Date{unixSeconds - referenceUnixSeconds};
}

double Date::unixSeconds() const {
    return secondsSinceReference + referenceUnixSeconds;
}

namespace Dates {

std::string iso8601(Date date) {
    const std::time_t seconds = wholeUnixSeconds(date);
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::optional<Date> parseIso8601(std::string_view text) {
    // "yyyy-MM-ddTHH:mm:ssZ", exactly 20 characters.
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != 'Z') {
        return std::nullopt;
    }
    int year, month, day, hour, minute, second;
    if (!parseDigits(text, 0, 4, year) || !parseDigits(text, 5, 2, month) ||
        !parseDigits(text, 8, 2, day) || !parseDigits(text, 11, 2, hour) ||
        !parseDigits(text, 14, 2, minute) || !parseDigits(text, 17, 2, second)) {
        return std::nullopt;
    }
    // The month is tested before daysInMonth uses it. Second 60 is refused, so a leap second does
    // not parse.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59) {
        return std::nullopt;
    }
    std::tm parts{};
    // tm counts years from 1900 and months from 0, so March 2025 is stored as 125 and 2.
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // timegm reads the fields as UTC; mktime would shift the result by the local time zone.
    return Date::fromUnixSeconds(static_cast<double>(::timegm(&parts)));
}

std::string backupStamp(Date date) {
    const std::time_t seconds = wholeUnixSeconds(date);
    std::tm parts{};
    ::localtime_r(&seconds, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d%02d%02d", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

// Tests the shape and not the calendar: "2025-99-99 999999" passes, so a match does not prove a
// real date.
bool isBackupStamp(std::string_view text) {
    if (text.size() != 17 || text[4] != '-' || text[7] != '-' || text[10] != ' ') {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 4 || i == 7 || i == 10) {
            continue;
        }
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

} // namespace Dates
} // namespace vessik

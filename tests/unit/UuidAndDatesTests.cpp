/*
 * Checks the text forms of UUIDs and dates in both directions. Writing gives one fixed form;
 * parsing accepts that form, with either letter case for UUIDs, and refuses near misses. Dates are
 * written in UTC except for the backup stamp, which follows the local time zone.
 */
#include "Vessik/base/Dates.hpp"
#include "Vessik/base/Uuid.hpp"

#include "tests/support/ScopedTimeZone.hpp"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace {

using namespace vessik;

TEST(Uuid, WritesUpperCaseAndReadsEitherCase) {
    const auto lower = Uuid::parse("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->toString(), "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
    EXPECT_EQ(Uuid::parse("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"), lower);
    // Bytes are stored in the order of the text, with no swapping within groups.
    EXPECT_EQ(lower->bytes[0], 0x0A);
    EXPECT_EQ(lower->bytes[15], 0x4D);
}

TEST(Uuid, RefusesEveryOtherText) {
    // The last text still has 36 characters and four hyphens; only the first hyphen is one place
    // early, so checking the length alone would not catch it.
    for (const char* text :
         {"", "0A1B2C3D4E5F4A6B8C7D9E0F1A2B3C4D", "{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}",
          " 0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D", "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4G",
          "0A1B2C3D-4E5F-4A6B-8C7D_9E0F1A2B3C4D", "0A1B2C3-D4E5F-4A6B-8C7D-9E0F1A2B3C4D"}) {
        EXPECT_FALSE(Uuid::parse(text)) << text;
    }
}

TEST(Uuid, RandomValuesRoundTripAndDiffer) {
    const Uuid a = Uuid::random();
    const Uuid b = Uuid::random();
    EXPECT_NE(a, b);
    EXPECT_EQ(Uuid::parse(a.toString()), a);
    EXPECT_EQ(a.bytes[6] >> 4, 4); // version 4
}

TEST(Dates, WritesWholeSecondsInUtc) {
    EXPECT_EQ(Dates::iso8601(Date{0}), "2001-01-01T00:00:00Z");
    // 2025-03-01T13:30:05Z is Unix time 1740835805; the fraction is dropped, never rounded up.
    EXPECT_EQ(Dates::iso8601(Date::fromUnixSeconds(1740835805.9)), "2025-03-01T13:30:05Z");
    // Date{0} is the start of 2001, so half a second earlier belongs to the previous second.
    // Cutting the fraction towards zero would wrongly give 2001-01-01T00:00:00Z.
    EXPECT_EQ(Dates::iso8601(Date{-0.5}), "2000-12-31T23:59:59Z");
}

TEST(Dates, ParsesExactlyTheWrittenForm) {
    EXPECT_EQ(Dates::parseIso8601("2025-03-01T13:30:05Z"), Date::fromUnixSeconds(1740835805));
    EXPECT_EQ(Dates::parseIso8601("2024-02-29T00:00:00Z"), Date::fromUnixSeconds(1709164800));
    // Impossible fields are refused, not carried over: 29 February 2025 does not become 1 March,
    // and second 60 does not become the next minute.
    for (const char* text :
         {"2025-03-01T13:30:05.900Z", "2025-03-01T13:30:05", "2025-03-01 13:30:05Z",
          "2025-03-01T13:30:05+00:00", "2025-3-01T13:30:05Z", "2025-02-29T00:00:00Z",
          "2025-13-01T00:00:00Z", "2025-03-01T24:00:00Z", "2025-03-01T13:30:60Z",
          "2025-03-01t13:30:05z", ""}) {
        EXPECT_FALSE(Dates::parseIso8601(text)) << text;
    }
}

TEST(Dates, BackupStampUsesLocalTime) {
    // The zone must be set before the stamp is made, as the expected text depends on it.
    const bramlet::test::ScopedTimeZone zone("Europe/Berlin");
    // 13:30:05 UTC is 14:30:05 in Berlin in March.
    EXPECT_EQ(Dates::backupStamp(Date::fromUnixSeconds(1740835805.7)), "2025-03-01 143005");
    EXPECT_TRUE(Dates::isBackupStamp("2025-03-01 143005"));
    // A stamp is exactly 17 characters: ten for the date, a space and six digits for the time.
    for (const char* text : {"2025-03-01 14300", "2025-03-01T143005", "2025-03-01 14:30:05",
                             "2025-03-0a 143005", "2025-03-01 1430055"}) {
        EXPECT_FALSE(Dates::isBackupStamp(text)) << text;
    }
}

TEST(Dates, DistantPastSortsBeforeRealDates) {
    // This is an ordinary finite date in year 1, so it can still be written with a four-digit
    // year.
    EXPECT_EQ(Dates::iso8601(Date::distantPast()), "0001-01-01T00:00:00Z");
    EXPECT_LT(Date::distantPast(), Date::fromUnixSeconds(0));
}

} // namespace

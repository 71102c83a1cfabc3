/*
 * Checks that date-time text is turned into the right instant or refused, measured in Unix
 * seconds. A table of texts and their instants drives the first test, which reads each row both as
 * bytes and as UTF-16 and wants the same answer from the two. The second test builds texts with
 * fractions of many lengths and takes std::stod as its reference, and the last one feeds in a NUL
 * and full-width characters. The tests share no mutable state.
 */
#include "core/json/InternetDateTime.h"

#include <QString>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace internetDateTimeTest {

using namespace ferrolune;

namespace {

struct Case
{
    std::string text;
    // Seconds since 1970-01-01T00:00:00Z, or nullopt when the text must be refused.
    std::optional<double> unixSeconds;
};

// An offset is taken off the local time: 12:30 at +02:30 is 10:00 UTC, and 10:00 at +18:00 lies 18
// * 3600 seconds before 10:00 UTC. Offsets end at 18:00 either way, so +18:01 is refused. 1900 has
// no 29 February because a century year is a leap year only when 400 divides it, as it does 2000.
const std::vector<Case> cases{
    {"1970-01-01T00:00:00Z", 0},
    {"2025-06-01T10:00:00Z", 1748772000},
    {"2025-06-01T10:00:00.250Z", 1748772000.25},
    {"2025-06-01T10:00:00.12500000000000000000000000000000000000001Z", 1748772000.125},
    {"2025-06-01T12:30:00+02:30", 1748772000},
    {"2025-06-01T00:00:00-10:00", 1748772000},
    {"2025-06-01T10:00:00+18:00", 1748772000 - 18 * 3600},
    {"2025-06-01T10:00:00-18:00", 1748772000 + 18 * 3600},
    {"2024-02-29T00:00:00Z", 1709164800},
    {"2000-03-01T00:00:00Z", 951868800},
    {"2025-06-01T10:00:00+18:01", std::nullopt},
    {"2025-06-01T10:00:00+19:00", std::nullopt},
    {"2025-06-01T10:00:00+02:60", std::nullopt},
    {"2025-06-01T10:00:00", std::nullopt},
    {"2025-06-01T10:00:00.Z", std::nullopt},
    {"2025-06-01T10:00:00.5", std::nullopt},
    {"2025-06-01T10:00:00z", std::nullopt},
    {"2025-06-01t10:00:00Z", std::nullopt},
    {"2025-06-01 10:00:00Z", std::nullopt},
    {"2025-06-01T10:00:00+0200", std::nullopt},
    {"2025-06-01T10:00:00+02", std::nullopt},
    {"2025-06-01T10:00:00ZZ", std::nullopt},
    {"2025-06-01T10:00Z", std::nullopt},
    {"2025-6-01T10:00:00Z", std::nullopt},
    {"2023-02-29T00:00:00Z", std::nullopt},
    {"1900-02-29T00:00:00Z", std::nullopt},
    {"2025-04-31T00:00:00Z", std::nullopt},
    {"2025-13-01T00:00:00Z", std::nullopt},
    {"2025-00-01T00:00:00Z", std::nullopt},
    {"0000-01-01T00:00:00Z", std::nullopt},
    {"2025-06-01T24:00:00Z", std::nullopt},
    {"2025-06-01T23:60:00Z", std::nullopt},
    {"2025-06-01T23:59:60Z", std::nullopt},
    {"+025-06-01T10:00:00Z", std::nullopt},
    {" 2025-06-01T10:00:00Z", std::nullopt},
    {"2025-06-01T10:00:00Z ", std::nullopt},
    {"", std::nullopt},
};

TEST(InternetDateTime, ReadsTheDateTimeWithItsRequiredZone)
{
    for (const auto& [text, unixSeconds] : cases) {
        SCOPED_TRACE(text);
        const auto instant = InternetDateTime::parse(std::string_view(text));
        // Fatal on a mismatch, because the value is dereferenced below; the rows after it then do
        // not run.
        ASSERT_EQ(instant.has_value(), unixSeconds.has_value());
        if (unixSeconds) {
            EXPECT_EQ(*instant, instantFromUnix(*unixSeconds));
        }
        // Comparing the optionals covers refusals as well as values, so the UTF-16 reading cannot
        // drift from the byte reading.
        EXPECT_EQ(InternetDateTime::parse(QStringView(QString::fromStdString(text))), instant);
    }
}

// Every length of fraction, short ones read by a quotient and long ones by the general reading,
// gives the double nearest to its decimal.
TEST(InternetDateTime, ReadsAFractionAsTheNearestDouble)
{
    for (const std::string digits : {"1",
                                     "7",
                                     "03",
                                     "125",
                                     "999",
                                     "001",
                                     "3333",
                                     "66666",
                                     "123456",
                                     "1234567",
                                     "99999999",
                                     "123456789",
                                     "0000000001",
                                     "98765432101",
                                     "333333333333",
                                     "7777777777777",
                                     "12345678901234",
                                     "999999999999999",
                                     "100000000000001",
                                     "3333333333333333",
                                     "12345678901234567890",
                                     "000000000000000000001"}) {
        SCOPED_TRACE(digits);
        const double fraction = std::stod("0." + digits);
        const auto instant = InternetDateTime::parse(std::string_view("2025-06-01T10:00:00." + digits + "Z"));
        ASSERT_TRUE(instant.has_value());
        // The sum is rounded to a double too. Near 1748772000 doubles lie 2^-22 apart, about
        // 0.00000024, so "125" is held exactly while "0000000001" vanishes and leaves the whole
        // second.
        EXPECT_EQ(*instant, instantFromUnix(1748772000 + fraction));
    }
}

TEST(InternetDateTime, ANulOrANonAsciiLetterEndsNothingEarly)
{
    // The length is given because a plain C string would stop at the NUL: 20 characters of valid
    // text and the NUL make 21.
    const std::string withNul("2025-06-01T10:00:00Z\0", 21);
    EXPECT_EQ(InternetDateTime::parse(std::string_view(withNul)), std::nullopt);
    // U+FF3A is the full-width Z, which does not count as the zone letter.
    EXPECT_EQ(InternetDateTime::parse(QStringView(u"2025-06-01T10:00:00\uFF3A")), std::nullopt);
    // The year starts with a full-width 2, a digit to Unicode but not one of the ASCII digits the
    // format takes.
    EXPECT_EQ(InternetDateTime::parse(QStringView(u"２025-06-01T10:00:00Z")), std::nullopt);
}

} // namespace

} // namespace internetDateTimeTest

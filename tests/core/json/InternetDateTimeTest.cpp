#include "core/json/InternetDateTime.h"

#include <QString>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ferrolune;

namespace {

struct Case
{
    std::string text;
    std::optional<double> unixSeconds;
};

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
        ASSERT_EQ(instant.has_value(), unixSeconds.has_value());
        if (unixSeconds) {
            EXPECT_EQ(*instant, instantFromUnix(*unixSeconds));
        }
        EXPECT_EQ(InternetDateTime::parse(QStringView(QString::fromStdString(text))), instant);
    }
}

TEST(InternetDateTime, ANulOrANonAsciiLetterEndsNothingEarly)
{
    const std::string withNul("2025-06-01T10:00:00Z\0", 21);
    EXPECT_EQ(InternetDateTime::parse(std::string_view(withNul)), std::nullopt);
    EXPECT_EQ(InternetDateTime::parse(QStringView(u"2025-06-01T10:00:00\uFF3A")), std::nullopt);
    EXPECT_EQ(InternetDateTime::parse(QStringView(u"２025-06-01T10:00:00Z")), std::nullopt);
}

} // namespace

/*
 * Pins the texts LuneDateTexts makes from instants: clock times, dates, quota countdowns and
 * relative times. The cases sit on both sides of each rounding step and include values that are
 * not finite, which must give a text instead of a failed number conversion.
 */
#include "app/design/LuneDateTexts.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace luneDateTextsTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

// Built in the local time zone, so the expected clock texts hold wherever the tests run.
Instant localInstant(int year, int month, int day, int hour, int minute)
{
    const QDateTime moment(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
    return instantFromUnix(static_cast<double>(moment.toSecsSinceEpoch()));
}

struct ClockCase
{
    const char* clock;
    LuneLanguage language;
    QString expected;
};

// The auto setting follows the language: twelve hours in English, twenty-four in Chinese. An
// unknown setting gives an empty text, and letter case counts.
TEST(LuneDateTexts, ClockFollowsSettingAndLanguage)
{
    const auto afternoon = localInstant(2026, 3, 5, 15, 7);
    const std::vector<ClockCase> cases{
        {"24", LuneLanguage::english, u"15:07"_s},
        {"24", LuneLanguage::simplifiedChinese, u"15:07"_s},
        {"12", LuneLanguage::english, u"3:07 PM"_s},
        {"12", LuneLanguage::simplifiedChinese, u"下午 3:07"_s},
        {"auto", LuneLanguage::english, u"3:07 PM"_s},
        {"auto", LuneLanguage::simplifiedChinese, u"15:07"_s},
        {"AUTO", LuneLanguage::english, QString()},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(LuneDateTexts::clock(afternoon, QString::fromLatin1(testCase.clock), testCase.language),
                  testCase.expected)
            << testCase.clock << " " << static_cast<int>(testCase.language);
    EXPECT_EQ(LuneDateTexts::clock(localInstant(2026, 3, 5, 9, 5), u"24"_s, LuneLanguage::english),
              u"09:05"_s);
}

TEST(LuneDateTexts, DateAndTimeJoinWithOneSpace)
{
    const auto moment = localInstant(2026, 3, 5, 15, 7);
    EXPECT_EQ(LuneDateTexts::dateTime(moment, u"12"_s, LuneLanguage::english), u"Mar 5, 2026 3:07 PM"_s);
    EXPECT_EQ(LuneDateTexts::dateTime(moment, u"auto"_s, LuneLanguage::simplifiedChinese),
              u"2026年3月5日 15:07"_s);
}

struct TextCase
{
    // Negative values lie in the past.
    double secondsAhead;
    QString expected;
};

// Hours round up, so 3601 seconds already read as 2 hours, while less than a full hour has its own
// wording. Zero, past and NaN all mean that no reset time is known yet.
TEST(LuneDateTexts, QuotaCountdownRoundsHoursUp)
{
    const Instant now = 800000000;
    const std::vector<TextCase> cases{
        {0, u"等待重置时间更新"_s},
        {-5, u"等待重置时间更新"_s},
        {std::nan(""), u"等待重置时间更新"_s},
        {59 * 60, u"1 小时内重置"_s},
        {3600, u"1 小时后重置"_s},
        {3601, u"2 小时后重置"_s},
        {7200, u"2 小时后重置"_s},
        {25 * 3600, u"25 小时后重置"_s},
        {1e30, u"重置时间过远，暂无法显示"_s},
        {INFINITY, u"重置时间过远，暂无法显示"_s},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(LuneDateTexts::quotaResetCountdown(now + testCase.secondsAhead, now), testCase.expected)
            << testCase.secondsAhead;
}

// Past times round down and future ones up: 3599 seconds ago is 59 minutes, but 2.5 hours ahead is
// 3 hours. Up to 60 seconds ahead still counts as now. A huge distance stops at the largest signed
// 64-bit number.
TEST(LuneDateTexts, RelativeTimeBoundaries)
{
    const Instant now = 800000000;
    const std::vector<TextCase> cases{
        {-59, u"刚刚"_s},
        {-60, u"1 分钟前"_s},
        {-3599, u"59 分钟前"_s},
        {-3600, u"1 小时前"_s},
        {-86399, u"23 小时前"_s},
        {-86400, u"1 天前"_s},
        {-400 * 86400.0, u"400 天前"_s},
        {60, u"刚刚"_s},
        {61, u"1 小时后"_s},
        {2.5 * 3600, u"3 小时后"_s},
        {1e300, u"9223372036854775807 小时后"_s},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(LuneDateTexts::relativeTime(now + testCase.secondsAhead, now), testCase.expected)
            << testCase.secondsAhead;

    const Instant unixEpoch = instantFromUnix(0);
    EXPECT_EQ(LuneDateTexts::relativeTime(unixEpoch, now), u"时间未知"_s);
    EXPECT_EQ(LuneDateTexts::relativeTime(unixEpoch - 1, now), u"时间未知"_s);
    EXPECT_EQ(LuneDateTexts::relativeTime(std::nan(""), now), u"时间未知"_s);
    // One second past the Unix epoch is a real time again. 20582 days are 1778284800 seconds, more
    // than now itself, so that epoch lies at a negative Instant.
    EXPECT_EQ(LuneDateTexts::relativeTime(unixEpoch + 1, now), u"20582 天前"_s);
}

} // namespace

} // namespace luneDateTextsTest

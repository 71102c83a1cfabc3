/*
 * Checks day arithmetic in a calendar bound to a time zone, including days that are not 24 hours
 * long, and that a calendar built without a zone takes the system's. Expected moments carry their
 * own UTC offset, so they do not rest on the calendar under test.
 */
#include "core/model/Calendar.h"

#include "core/json/InternetDateTime.h"

#include <gtest/gtest.h>

namespace ferrolune::calendarTest {
namespace {

Instant at(const char* text)
{
    return *InternetDateTime::parse(std::string_view(text));
}

TEST(CalendarTest, findsTheStartOfLocalDays)
{
    struct Case
    {
        const char* zone;
        const char* moment;
        int days;
        const char* expected;
    };
    const Case cases[] = {
        {"UTC", "2026-03-10T12:00:00Z", 0, "2026-03-10T00:00:00Z"},
        {"Asia/Shanghai", "2026-03-10T01:00:00+08:00", -6, "2026-03-04T00:00:00+08:00"},
        // Across the spring-forward night the day after still begins at midnight.
        {"America/New_York", "2026-03-08T12:00:00-04:00", 1, "2026-03-09T00:00:00-04:00"},
        {"America/New_York", "2026-03-09T12:00:00-04:00", -1, "2026-03-08T00:00:00-05:00"},
        // Chile's clocks skip midnight: the day starts at 01:00.
        {"America/Santiago", "2026-09-05T12:00:00-04:00", 1, "2026-09-06T01:00:00-03:00"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(std::string(item.zone) + " " + item.moment);
        const Calendar calendar{QTimeZone(item.zone)};
        EXPECT_EQ(calendar.addingDays(at(item.moment), item.days), at(item.expected));
    }
    const Calendar newYork{QTimeZone("America/New_York")};
    // Only 24.5 hours pass between these moments, but two local midnights do, so the answer is 2.
    EXPECT_EQ(newYork.daysBetween(at("2026-03-07T23:00:00-05:00"), at("2026-03-09T00:30:00-04:00")), 2);
    EXPECT_FALSE(newYork.startOfDay(std::nan("")));
}

TEST(CalendarTest, followsTheSystemZone)
{
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "Asia/Shanghai");
    // The calendar has to be built after TZ is set for it to pick up that zone.
    const Calendar calendar;
    EXPECT_EQ(calendar.identifier(), QByteArray("Asia/Shanghai"));
    EXPECT_EQ(calendar.startOfDay(at("2026-03-10T01:00:00+08:00")), at("2026-03-10T00:00:00+08:00"));
    // A null array means TZ was unset, so it is removed again and not left behind as an empty
    // variable.
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
}

} // namespace
} // namespace ferrolune::calendarTest

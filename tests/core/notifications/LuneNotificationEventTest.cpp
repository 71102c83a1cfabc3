/*
 * Pins down how notification events get their identity and time, and when quiet hours apply. An
 * event's key is a prefix plus a SHA-256 over length-prefixed fields, leaving out the date.
 * Continuity events take their occurrence from record timestamps, and idle project events from the
 * calendar day on which the last project crossed the threshold. The quiet hour checks work on
 * minutes of the day in a given calendar.
 */
#include "core/notifications/LuneNotificationEvent.h"

#include "core/notifications/LuneNotificationPreferences.h"
#include "tests/core/notifications/NotificationTestSupport.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace luneNotificationEventTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;
using Kind = LuneNotificationKind;

namespace {

TEST(LuneNotificationEventKey, HashesTheLengthPrefixedFields)
{
    const LuneNotificationEvent event{Kind::completed, u"abc"_s, u"1"_s, 5, false};
    // Written out as a literal because the ledger stores keys as JSON: a change to the hashed
    // format would leave stored keys that no longer match their events.
    EXPECT_EQ(event.key(),
              u"ferrolune.notification.e983781cc0b275c278f64d77b555be1fcf1aba7c2fee6aa54167ec73b6c570b6"_s);
    // The 23 characters of the prefix and 64 hex digits make 87.
    EXPECT_EQ(event.key().size(), LuneNotificationEvent::keyLength);
}

TEST(LuneNotificationEventKey, ChangesWithEveryFieldButTheDate)
{
    const LuneNotificationEvent base{Kind::completed, u"ab"_s, u"c"_s, 5, false};
    struct Case
    {
        const char* name;
        LuneNotificationEvent other;
        bool sameKey;
    };
    // In "split moved" the source and occurrence still join to "abc"; only the length prefixes,
    // 2:ab1:c against 1:a2:bc, keep the keys apart.
    const Case cases[] = {
        {"date alone", {Kind::completed, u"ab"_s, u"c"_s, 99, false}, true},
        {"split moved", {Kind::completed, u"a"_s, u"bc"_s, 5, false}, false},
        {"demo", {Kind::completed, u"ab"_s, u"c"_s, 5, true}, false},
        {"kind", {Kind::needsAttention, u"ab"_s, u"c"_s, 5, false}, false},
        {"occurrence", {Kind::completed, u"ab"_s, u"d"_s, 5, false}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(base.key() == c.other.key(), c.sameKey) << c.name;
}

TEST(LuneNotificationEventKey, CountsBytesNotCharacters)
{
    // 中 is three bytes: "3:中" is hashed, not "1:中".
    const LuneNotificationEvent wide{Kind::completed, u"中"_s, u"1"_s, 0, false};
    // The input reads as 9:completed, 3:中, 1:1 and 8:personal, the last for an event that is not a
    // demo. The literal is split after \xad because the following 1 would otherwise be taken as
    // part of the hex escape.
    EXPECT_EQ(wide.key(), u"ferrolune.notification."_s +
                              QString::fromLatin1(QCryptographicHash::hash("9:completed3:\xe4\xb8\xad"
                                                                           "1:18:personal",
                                                                           QCryptographicHash::Sha256)
                                                      .toHex()));
}

TEST(LuneNotificationEventContinuity, OccurrenceIsProgressAndReminderInUnixSeconds)
{
    struct Case
    {
        Instant lastProgressAt;
        std::optional<Instant> remindAt;
        QString occurrenceID;
        Instant occurredAt;
    };
    const Instant dayAfterEpoch = instantFromUnix(86400);
    // Without a reminder the event falls 259200 s, three days, after the last progress: 86400
    // becomes 345600. With one, the reminder's time is used as it is, even when it lies before the
    // progress. Whole seconds keep a ".0" in the occurrence, so the text is the same each time.
    const Case cases[] = {
        {dayAfterEpoch, std::nullopt, u"86400.0|none"_s, dayAfterEpoch + 259200},
        {instantFromUnix(86400.25), instantFromUnix(-86400), u"86400.25|-86400.0"_s, instantFromUnix(-86400)},
        {instantFromUnix(1718020800.5), instantFromUnix(1718107200), u"1718020800.5|1718107200.0"_s,
         instantFromUnix(1718107200)},
    };
    for (const Case& c : cases) {
        ContinuityRecord record;
        record.id = u"record-1"_s;
        record.lastProgressAt = c.lastProgressAt;
        record.remindAt = c.remindAt;
        const LuneNotificationEvent event = LuneNotificationEvent::continuity(record);
        EXPECT_EQ(event.kind, Kind::continuityDue);
        EXPECT_EQ(event.sourceID, u"record-1"_s);
        EXPECT_EQ(event.occurrenceID, c.occurrenceID);
        EXPECT_EQ(event.occurredAt, c.occurredAt);
        EXPECT_FALSE(event.isDemo);
    }
}

// Every project gets the same id, as the rows differ only in how long their projects have been
// idle.
IdleProject idleSince(Instant since)
{
    IdleProject project;
    project.id = u"p-000000000000000000000001"_s;
    project.idleSince = since;
    return project;
}

TEST(LuneNotificationEventIdleProjects, DayOfTheLatestCrossingInTheGivenZone)
{
    const Instant week = 7 * 86400;
    // Crosses 2024-06-10 23:30 UTC, which is already 06-11 in Shanghai.
    const Instant lateCrossing = notificationNoon + 11.5 * 3600;
    struct Case
    {
        const char* name;
        QList<IdleProject> projects;
        int thresholdDays;
        Instant now;
        QTimeZone zone;
        std::optional<QString> day;
    };
    // In "utc" the second project crossed 23 days before noon, on 2024-05-18, yet the later
    // crossing gives the day. In "one second ahead" that old crossing is not enough: a project
    // still short of the threshold holds back the whole event. Five days would put the crossing on
    // 06-08, so the expected 06-10 shows that seven were used.
    const Case cases[] = {
        {"none", {}, 7, notificationNoon, QTimeZone::utc(), std::nullopt},
        {"utc",
         {idleSince(lateCrossing - week), idleSince(notificationNoon - 30 * 86400)},
         7,
         lateCrossing,
         QTimeZone::utc(),
         u"2024-06-10"_s},
        {"shanghai",
         {idleSince(lateCrossing - week)},
         7,
         lateCrossing,
         QTimeZone("Asia/Shanghai"),
         u"2024-06-11"_s},
        {"five days read as seven",
         {idleSince(lateCrossing - week)},
         5,
         lateCrossing,
         QTimeZone::utc(),
         u"2024-06-10"_s},
        {"one second ahead",
         {idleSince(lateCrossing - week), idleSince(notificationNoon - 30 * 86400)},
         7,
         lateCrossing - 1,
         QTimeZone::utc(),
         std::nullopt},
        {"fourteen days",
         {idleSince(lateCrossing - 14 * 86400)},
         14,
         lateCrossing,
         QTimeZone::utc(),
         u"2024-06-10"_s},
    };
    for (const Case& c : cases) {
        const auto event = LuneNotificationEvent::idleProjects(c.projects, c.thresholdDays, c.now, c.zone);
        // Has to be an ASSERT, since the lines below dereference both optionals.
        ASSERT_EQ(event.has_value(), c.day.has_value()) << c.name;
        if (!event)
            continue;
        EXPECT_EQ(event->occurrenceID, *c.day) << c.name;
        EXPECT_EQ(event->sourceID, u"idle-projects"_s);
        EXPECT_EQ(event->kind, Kind::idleProjects);
        // The moment of crossing, not `now` as such, and the same in whichever zone the day is
        // named.
        EXPECT_EQ(event->occurredAt, lateCrossing) << c.name;
    }
}

TEST(LuneNotificationPreferences, QuietMinutesWrapMidnightAndIgnoreSeconds)
{
    // Noon minus twelve hours is midnight UTC, so the times agree with the minutes that
    // utcCalendar() yields.
    const auto at = [](int hour, int minute, int second = 0) {
        return notificationNoon - 12 * 3600 + hour * 3600 + minute * 60 + second;
    };
    struct Case
    {
        std::int64_t start;
        std::int64_t end;
        Instant date;
        bool quiet;
    };
    // The start is inclusive and the end exclusive. 1320 to 540 is 22:00 to 09:00 across midnight:
    // 08:59:59 counts as minute 539 and is quiet, 09:00 is not. Equal ends make an empty range. A
    // start of -1 is out of range and silences nothing, although 03:00 would lie between -1 and
    // 540.
    const Case cases[] = {
        {1320, 540, at(21, 59, 59), false}, {1320, 540, at(22, 0), true}, {1320, 540, at(8, 59, 59), true},
        {1320, 540, at(9, 0), false},       {60, 120, at(1, 0), true},    {60, 120, at(1, 59), true},
        {60, 120, at(2, 0), false},         {60, 120, at(0, 59), false},  {600, 600, at(10, 0), false},
        {1440, 540, at(23, 0), false},      {-1, 540, at(3, 0), false},
    };
    for (const Case& c : cases) {
        LuneNotificationPreferences preferences;
        preferences.quietStartMinute = c.start;
        preferences.quietEndMinute = c.end;
        // quietEnabled is not set before this, so the quiet rows also rely on it being on by
        // default.
        EXPECT_EQ(preferences.isQuiet(c.date, utcCalendar()), c.quiet) << c.start << "→" << c.end;
        // Only the start appears in the expectation because the end is within the day in every
        // row.
        EXPECT_EQ(preferences.isValid(), c.start >= 0 && c.start < 1440) << c.start;
        preferences.quietEnabled = false;
        EXPECT_FALSE(preferences.isQuiet(c.date, utcCalendar()));
    }
}

} // namespace

} // namespace luneNotificationEventTest

/*
 * Checks the rules for when a reminder may appear: whether an instant falls in quiet hours,
 * whether a record is due, and how linked sessions move a record's progress. Each call gets its
 * record, preferences, time and zone as arguments where it needs them, so tables of cases cover
 * the rules without files or the real clock.
 */
#include "core/continuity/ReminderPolicy.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <limits>

namespace reminderPolicyTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

// Half an hour off UTC, so reading the hour in the wrong zone shows.
const QTimeZone zone("Asia/Kolkata");

// A wall-clock time in the test zone, not in UTC: 22:00 there is 16:30 UTC, so code reading the
// hour in UTC would find 16 and miss quiet hours that start at 22.
Instant at(int hour, int minute)
{
    return instantFromUnix(
        static_cast<double>(QDateTime(QDate(2026, 3, 10), QTime(hour, minute), zone).toSecsSinceEpoch()));
}

// Takes the hours unchecked, so that 24 and -1 can be passed in.
UserPreferences quiet(std::int64_t start, std::int64_t end, bool enabled = true)
{
    UserPreferences preferences;
    preferences.quietHoursEnabled = enabled;
    preferences.quietStartHour = start;
    preferences.quietEndHour = end;
    return preferences;
}

TEST(ReminderPolicy, QuietHoursStartInclusiveAndEndExclusiveInTheGivenZone)
{
    // The zone comes from time zone data outside the program. Without it the instants from at()
    // would mean nothing, so the test stops here.
    ASSERT_TRUE(zone.isValid());
    // 22 to 9 runs over midnight: 8:59 is quiet and 9:00 is not. Equal hours, as in 8 to 8, give
    // an empty span and not a whole day. An hour outside 0 to 23 switches quiet hours off, so 22
    // to 24 is not quiet even at 23:00.
    const struct
    {
        UserPreferences preferences;
        int hour;
        int minute;
        bool quiet;
    } cases[] = {
        {quiet(22, 9), 21, 59, false}, {quiet(22, 9), 22, 0, true},  {quiet(22, 9), 8, 59, true},
        {quiet(22, 9), 9, 0, false},   {quiet(9, 17), 8, 59, false}, {quiet(9, 17), 9, 0, true},
        {quiet(9, 17), 16, 59, true},  {quiet(9, 17), 17, 0, false}, {quiet(8, 8), 8, 30, false},
        {quiet(22, 24), 23, 0, false}, {quiet(-1, 9), 3, 0, false},  {quiet(22, 9, false), 23, 0, false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message()
                     << each.preferences.quietStartHour << "→" << each.preferences.quietEndHour << " at "
                     << each.hour << ":" << each.minute);
        EXPECT_EQ(ReminderPolicy::isQuietTime(each.preferences, at(each.hour, each.minute), zone),
                  each.quiet);
    }
    // NaN and 1e300 have no hour of the day, so they are not quiet, even with hours that cover
    // nearly the whole day.
    EXPECT_FALSE(ReminderPolicy::isQuietTime(quiet(0, 23), std::numeric_limits<double>::quiet_NaN(), zone));
    EXPECT_FALSE(ReminderPolicy::isQuietTime(quiet(0, 23), 1e300, zone));
}

TEST(ReminderPolicy, DecidesDueRemindersInItsOrder)
{
    using State = ContinuityRecord::State;
    const Instant noon = at(12, 0);
    // Inside the default quiet hours of 22 to 9.
    const Instant night = at(23, 0);
    UserPreferences off;
    off.remindersEnabled = false;
    const auto record = [](State state, Instant lastProgressAt, std::optional<Instant> remindAt) {
        ContinuityRecord made;
        made.id = u"r"_s;
        made.state = state;
        made.lastProgressAt = lastProgressAt;
        made.remindAt = remindAt;
        return made;
    };
    // The first four cases have a reminder time just past and over ten days without progress, so
    // the one obstacle named must win over both. A set reminder time then decides alone: one
    // second ahead means not due, however old the progress. Without one, an active record is due
    // from 259200 seconds (3 * 86400) on, while a snoozed one stays silent.
    const struct
    {
        const char* name;
        ContinuityRecord record;
        UserPreferences preferences;
        Instant now;
        bool due;
    } cases[] = {
        {"reminders off", record(State::active, noon - 900000, noon - 1), off, noon, false},
        {"parked with a past time", record(State::parked, noon - 900000, noon - 1), {}, noon, false},
        {"completed with a past time", record(State::completed, noon - 900000, noon - 1), {}, noon, false},
        {"quiet hours", record(State::active, night - 900000, night - 1), {}, night, false},
        {"at the reminder time", record(State::snoozed, noon, noon), {}, noon, true},
        {"before the reminder time, weeks without progress",
         record(State::active, noon - 3000000, noon + 1),
         {},
         noon,
         false},
        {"three days without progress", record(State::active, noon - 259200, std::nullopt), {}, noon, true},
        {"a second less", record(State::active, noon - 259199, std::nullopt), {}, noon, false},
        {"progress in the future", record(State::active, noon + 500000, std::nullopt), {}, noon, false},
        {"snoozed without a time", record(State::snoozed, noon - 3000000, std::nullopt), {}, noon, false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(ReminderPolicy::shouldRemind(each.record, each.preferences, each.now, zone), each.due);
    }
}

TEST(ReminderPolicy, ProgressMovesOnlyForwardByLinkedSessionsOfTheSameMode)
{
    ContinuityRecord record;
    // The same id twice, which must neither fail nor change the result.
    record.sourceSessionIDs = {u"a"_s, u"a"_s};
    record.lastProgressAt = 100;
    const auto linked = [](const QString& id, Instant updatedAt, bool isDemo) {
        AgentSession session;
        session.id = id;
        session.updatedAt = updatedAt;
        session.isDemo = isDemo;
        return session;
    };
    // The progress becomes the session's time when that is later: 101 replaces 100, while an equal
    // time leaves it. Sessions of the other mode or with unlinked ids don't count, even at 500.
    const struct
    {
        const char* name;
        QList<AgentSession> sessions;
        Instant progress;
    } cases[] = {
        {"other mode only", {linked(u"a"_s, 500, true)}, 100},
        {"unknown ids", {linked(u"b"_s, 500, false)}, 100},
        {"a second later", {linked(u"a"_s, 101, false)}, 101},
        {"at the same time", {linked(u"a"_s, 100, false)}, 100},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const ContinuityRecord effective = ReminderPolicy::effectiveRecord(record, each.sessions);
        EXPECT_EQ(effective.lastProgressAt, each.progress);
        ContinuityRecord rest = effective;
        // With the progress set back, the whole record must equal the original, which shows that
        // no other field was touched.
        rest.lastProgressAt = record.lastProgressAt;
        EXPECT_EQ(rest, record);
    }
    // The mode must match, not be real: a demo record does follow a demo session.
    ContinuityRecord demo = record;
    demo.isDemo = true;
    EXPECT_EQ(ReminderPolicy::effectiveRecord(demo, {linked(u"a"_s, 500, true)}).lastProgressAt, 500);
}

} // namespace

} // namespace reminderPolicyTest

#include "core/continuity/ReminderPolicy.h"

#include <QDateTime>
#include <cmath>
#include <optional>

namespace ferrolune {

namespace {

bool isHourOfDay(std::int64_t hour)
{
    return hour >= 0 && hour <= 23;
}

// The hour of `now` in `calendar`; nothing for an instant no clock can show.
std::optional<int> hourOf(Instant now, const QTimeZone& calendar)
{
    const double milliseconds = std::floor(unixFromInstant(now) * 1000);
    // Far inside what a qint64 of milliseconds holds, and what QDateTime accepts.
    constexpr double limit = 9.0e15;
    if (!(std::fabs(milliseconds) < limit))
        return std::nullopt;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(milliseconds), calendar);
    if (!local.isValid())
        return std::nullopt;
    return local.time().hour();
}

} // namespace

bool ReminderPolicy::isQuietTime(const UserPreferences& preferences, Instant now, const QTimeZone& calendar)
{
    const std::int64_t start = preferences.quietStartHour;
    const std::int64_t end = preferences.quietEndHour;
    if (!preferences.quietHoursEnabled || !isHourOfDay(start) || !isHourOfDay(end) || start == end)
        return false;
    const std::optional<int> hour = hourOf(now, calendar);
    if (!hour)
        return false;
    if (start < end)
        return start <= *hour && *hour < end;
    return *hour >= start || *hour < end;
}

bool ReminderPolicy::shouldRemind(const ContinuityRecord& record, const UserPreferences& preferences,
                                  Instant now, const QTimeZone& calendar)
{
    return shouldRemind(record, preferences, now, isQuietTime(preferences, now, calendar));
}

bool ReminderPolicy::shouldRemind(const ContinuityRecord& record, const UserPreferences& preferences,
                                  Instant now, bool quietTime)
{
    if (!preferences.remindersEnabled)
        return false;
    if (record.state == ContinuityRecord::State::parked || record.state == ContinuityRecord::State::completed)
        return false;
    if (quietTime)
        return false;
    if (record.remindAt)
        return now >= *record.remindAt;
    if (record.state == ContinuityRecord::State::active)
        return now - record.lastProgressAt >= inactivityInterval;
    return false;
}

ContinuityRecord ReminderPolicy::effectiveRecord(const ContinuityRecord& record,
                                                 const QList<AgentSession>& sessions)
{
    ContinuityRecord effective = record;
    if (record.sourceSessionIDs.isEmpty())
        return effective;
    for (const AgentSession& session : sessions) {
        if (session.isDemo == record.isDemo && record.sourceSessionIDs.contains(session.id) &&
            session.updatedAt > effective.lastProgressAt)
            effective.lastProgressAt = session.updatedAt;
    }
    return effective;
}

} // namespace ferrolune

#pragma once

#include "core/continuity/ContinuityRecord.h"
#include "core/continuity/UserPreferences.h"
#include "core/model/AgentSession.h"

#include <QList>
#include <QTimeZone>

namespace ferrolune {

// When a continuity record's reminder is due, and when a record last moved as its reminders
// judge it. Pure; `calendar` is the zone whose hours the quiet hours are read in.
class ReminderPolicy final
{
public:
    ReminderPolicy() = delete;

    // An active record without a reminder time is due after this long without progress.
    static constexpr double inactivityInterval = 259200;

    static bool shouldRemind(const ContinuityRecord& record, const UserPreferences& preferences, Instant now,
                             const QTimeZone& calendar);
    // The same with isQuietTime already asked for `now`, for a caller that tests many records.
    static bool shouldRemind(const ContinuityRecord& record, const UserPreferences& preferences, Instant now,
                             bool quietTime);
    // Start hour inclusive, end hour exclusive; an empty or out-of-range window is never quiet.
    static bool isQuietTime(const UserPreferences& preferences, Instant now, const QTimeZone& calendar);

    // `record` with its last progress moved forward to the newest activity of the sessions of its
    // mode that it links; unchanged when none is later.
    static ContinuityRecord effectiveRecord(const ContinuityRecord& record,
                                            const QList<AgentSession>& sessions);
};

} // namespace ferrolune

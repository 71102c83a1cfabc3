#pragma once

#include "core/notifications/LuneNotificationEvent.h"

#include <QTimeZone>

namespace ferrolune::test {

// 2024-06-10 12:00:00 UTC.
inline constexpr Instant notificationNoon = 739713600;

inline LuneNotificationEvent notificationEvent(LuneNotificationKind kind, const QString& sourceID,
                                               Instant occurredAt,
                                               const QString& occurrenceID = QStringLiteral("1"))
{
    return LuneNotificationEvent{kind, sourceID, occurrenceID, occurredAt, false};
}

inline QTimeZone utcCalendar()
{
    return QTimeZone::utc();
}

} // namespace ferrolune::test

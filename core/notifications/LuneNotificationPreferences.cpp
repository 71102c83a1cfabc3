#include "core/notifications/LuneNotificationPreferences.h"

#include "core/model/LocalDateTime.h"

namespace ferrolune {

bool LuneNotificationPreferences::isValid() const
{
    return isMinuteOfDay(quietStartMinute) && isMinuteOfDay(quietEndMinute);
}

bool LuneNotificationPreferences::allows(LuneNotificationKind kind) const
{
    if (!enabled)
        return false;
    switch (kind) {
    case LuneNotificationKind::completed:
        return completed;
    case LuneNotificationKind::needsAttention:
        return needsAttention;
    case LuneNotificationKind::continuityDue:
    case LuneNotificationKind::idleProjects:
        return continuityDue;
    }
    return false;
}

bool LuneNotificationPreferences::isQuiet(Instant date, const QTimeZone& calendar) const
{
    if (!quietEnabled || !isValid() || quietStartMinute == quietEndMinute)
        return false;
    const std::optional<QDateTime> local = localDateTime(date, calendar);
    if (!local)
        return false;
    const std::int64_t minute = local->time().hour() * 60 + local->time().minute();
    if (quietStartMinute < quietEndMinute)
        return quietStartMinute <= minute && minute < quietEndMinute;
    return minute >= quietStartMinute || minute < quietEndMinute;
}

} // namespace ferrolune

#include "core/notifications/LuneNotificationEvent.h"

#include "core/continuity/ReminderPolicy.h"
#include "core/model/SecondsText.h"

#include <QDateTime>
#include <algorithm>

namespace ferrolune {

namespace {

constexpr double unixOffset = 978307200;

} // namespace

bool isContinuity(LuneNotificationKind kind)
{
    return kind == LuneNotificationKind::continuityDue || kind == LuneNotificationKind::idleProjects;
}

LuneNotificationEvent LuneNotificationEvent::continuity(const ContinuityRecord& record)
{
    const QString reminder =
        record.remindAt ? SecondsText::withFraction(*record.remindAt + unixOffset) : QStringLiteral("none");
    return {LuneNotificationKind::continuityDue, record.id,
            SecondsText::withFraction(record.lastProgressAt + unixOffset) + u'|' + reminder,
            record.remindAt.value_or(record.lastProgressAt + ReminderPolicy::inactivityInterval),
            record.isDemo};
}

std::optional<LuneNotificationEvent> LuneNotificationEvent::idleProjects(const QList<IdleProject>& projects,
                                                                         int thresholdDays, Instant now,
                                                                         const QTimeZone& calendar)
{
    Q_UNUSED(thresholdDays)
    if (projects.isEmpty())
        return std::nullopt;
    const auto latest =
        std::max_element(projects.cbegin(), projects.cend(), [](const auto& a, const auto& b) {
            return a.idleSince < b.idleSince;
        })->idleSince;
    if (latest > now)
        return std::nullopt;
    const QDate day =
        QDateTime::fromSecsSinceEpoch(static_cast<qint64>(latest + unixOffset), calendar).date();
    return LuneNotificationEvent{LuneNotificationKind::idleProjects, idleProjectsSource,
                                 QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day()),
                                 latest, false};
}

} // namespace ferrolune

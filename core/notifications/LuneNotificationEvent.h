#pragma once

#include "core/continuity/ContinuityRecord.h"
#include "core/continuity/IdleProject.h"
#include "core/notifications/LuneNotificationKind.h"
#include "hooksupport/Instant.h"

#include <QList>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace ferrolune {

// One notifiable occurrence of something. Its key is its identity: two events are the same
// occurrence exactly when their keys are equal.
struct LuneNotificationEvent
{
    LuneNotificationKind kind = LuneNotificationKind::completed;
    // A session, a continuity record or idleProjectsSourceID.
    QString sourceID;
    // A new occurrence of the same source has a new value.
    QString occurrenceID;
    Instant occurredAt = 0;
    // Demonstration data: never notified.
    bool isDemo = false;

    static inline const QString idleProjectsSourceID = QStringLiteral("idle-projects");
    static constexpr qsizetype keyLength = 87;

    // "ferrolune.notification." and the SHA-256 of the length-prefixed kind, source,
    // occurrence and scope; occurredAt takes no part.
    QString key() const;

    // A due reminder of `record`, which the caller has found due.
    static LuneNotificationEvent continuity(const ContinuityRecord& record);
    // One event per calendar day of the latest threshold crossing among `projects`; nothing for
    // no projects, a crossing still ahead of `now` or a day the zone cannot name.
    static std::optional<LuneNotificationEvent> idleProjects(const QList<IdleProject>& projects,
                                                             int thresholdDays, Instant now,
                                                             const QTimeZone& calendar);

    friend bool operator==(const LuneNotificationEvent&, const LuneNotificationEvent&) = default;
};

} // namespace ferrolune

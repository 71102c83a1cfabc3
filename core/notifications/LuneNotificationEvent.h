#pragma once

#include "core/continuity/ContinuityRecord.h"
#include "core/continuity/IdleProject.h"
#include "hooksupport/Instant.h"

#include <QList>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace ferrolune {

enum class LuneNotificationKind
{
    completed,
    needsAttention,
    continuityDue,
    idleProjects
};

bool isContinuity(LuneNotificationKind kind);

// One notifiable occurrence: the same real occurrence always yields the same kind, source and
// occurrence, so the coordinator's ledger recognises it on every pass and after a restart.
struct LuneNotificationEvent
{
    LuneNotificationKind kind = LuneNotificationKind::completed;
    QString sourceID;
    QString occurrenceID;
    Instant occurredAt = 0;
    bool isDemo = false;

    static inline const QString idleProjectsSource = QStringLiteral("idle-projects");

    static LuneNotificationEvent continuity(const ContinuityRecord& record);
    // One event for the day the last of the projects fell due; none before that or without any.
    static std::optional<LuneNotificationEvent> idleProjects(const QList<IdleProject>& projects,
                                                             int thresholdDays, Instant now,
                                                             const QTimeZone& calendar);

    friend bool operator==(const LuneNotificationEvent&, const LuneNotificationEvent&) = default;
};

// What a clicked notification points at.
struct LuneNotificationTarget
{
    LuneNotificationKind kind = LuneNotificationKind::completed;
    QString sourceID;
};

} // namespace ferrolune

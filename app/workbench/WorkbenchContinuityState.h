#pragma once

#include "core/continuity/IdleProject.h"
#include "core/continuity/IdleProjectDecision.h"
#include "core/continuity/ReminderInboxError.h"
#include "core/continuity/UserPreferences.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace ferrolune {

// The continuity page: its filter and selections, the reminder inbox as the page reads it and
// the idle projects. The records themselves are the detail state's visible records.
struct WorkbenchContinuityState
{
    // One of the five options, or anything else (which lists every record).
    QString filter = QStringLiteral("闲置项目");
    std::optional<QString> selectedRecordID;
    UserPreferences preferences;
    std::optional<ReminderInboxErrorCase> reminderError;
    // The visible records whose current occurrence, in effective form, was acknowledged.
    QSet<QString> acknowledgedRecordIDs;
    // Empty in demo mode or while the book cannot be used.
    QList<IdleProject> idleProjects;
    // The selected idle project, else the first one; none without idle projects.
    std::optional<QString> selectedIdleProjectID;
    // Latest decision first.
    QList<IdleProjectDecision> droppedIdleProjects;
    int idleThresholdDays = 7;
    // The message of the idle book's storage error.
    std::optional<QString> idleStorageError;
    // What resuming each idle project opens, by project id.
    QHash<QString, QString> resumeLabels;

    friend bool operator==(const WorkbenchContinuityState&, const WorkbenchContinuityState&) = default;
};

} // namespace ferrolune

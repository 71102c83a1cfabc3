#pragma once

#include "core/continuity/ContinuityRecord.h"
#include "core/continuity/IdleProject.h"
#include "core/continuity/IdleProjectDecision.h"
#include "core/continuity/ReminderInboxError.h"
#include "core/continuity/ReminderOccurrence.h"
#include "core/continuity/UserPreferences.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace ferrolune {

// What the continuity page's records and reminders ask of the store.
// Its State is what the same views read of the workbench state (WorkbenchState::page).
class ContinuityIntents
{
public:
    // The continuity page: its filter and selections, the reminder inbox as the page reads it and
    // the idle projects. The records themselves are the detail state's visible records.
    struct State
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
        // Why resuming a project opened nothing, by project id.
        QHash<QString, QString> openRefusals;
        // Projects that would be idle but for a reminder set for later.
        int snoozedIdleProjects = 0;

        friend bool operator==(const State&, const State&) = default;
    };

    virtual void setContinuityFilter(const QString& filter) = 0;
    virtual void setSelectedRecordID(const std::optional<QString>& id) = 0;
    // Replaces the record of the same id and mode; whether it was saved.
    virtual bool updateRecord(const ContinuityRecord& record) = 0;
    // updateRecord for a record whose reminder time was set, said as such.
    virtual bool saveReminderTime(const ContinuityRecord& record) = 0;
    virtual void setRecordState(const ContinuityRecord& record, ContinuityRecord::State state) = 0;
    virtual void acknowledgeReminder(const QString& recordID, const ReminderOccurrence& expected) = 0;
    virtual void restoreReminder(const QString& recordID, const ReminderOccurrence& expected) = 0;
    virtual void reloadReminderInbox() = 0;
    virtual void openSession(const QString& sessionID) = 0;
    virtual void openRecord(const QString& recordID) = 0;

protected:
    ~ContinuityIntents() = default;
};

} // namespace ferrolune

#pragma once

#include "core/continuity/ContinuityRecord.h"
#include "core/continuity/ReminderOccurrence.h"

#include <QString>
#include <optional>

namespace ferrolune {

// What the continuity page's records and reminders ask of the store.
class ContinuityIntents
{
public:
    virtual void setContinuityFilter(const QString& filter) = 0;
    virtual void setSelectedRecordID(const std::optional<QString>& id) = 0;
    // Replaces the record of the same id and mode; whether it was saved.
    virtual bool updateRecord(const ContinuityRecord& record) = 0;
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

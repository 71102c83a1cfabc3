/*
 * Serves two intent interfaces with one object, so the records and the idle projects of the
 * continuity page share a single build() and a single page state. Opening a session or a record is
 * forwarded inline to WorkbenchPart's helpers, while the other requests go to the store's record
 * and idle project owners.
 */
#pragma once

#include "app/workbench/ContinuityIntents.h"
#include "app/workbench/IdleProjectIntents.h"
#include "app/workbench/WorkbenchPart.h"

namespace ferrolune {

// The continuity page's part: records, reminders and idle projects.
class WorkbenchContinuityPart final : public WorkbenchPart,
                                      public ContinuityIntents,
                                      public IdleProjectIntents
{
public:
    using WorkbenchPart::WorkbenchPart;

    // Fills the page of ContinuityIntents for both interfaces; the idle project fields live in
    // that same state.
    void build(WorkbenchState& state) const override;

    void setContinuityFilter(const QString& filter) override;
    void setSelectedRecordID(const std::optional<QString>& id) override;
    // This and saveReminderTime report their outcome by return value; the other record requests
    // show theirs through the next state.
    bool updateRecord(const ContinuityRecord& record) override;
    bool saveReminderTime(const ContinuityRecord& record) override;
    void setRecordState(const ContinuityRecord& record, ContinuityRecord::State state) override;
    void acknowledgeReminder(const QString& recordID, const ReminderOccurrence& expected) override;
    void restoreReminder(const QString& recordID, const ReminderOccurrence& expected) override;
    void reloadReminderInbox() override;
    void openSession(const QString& sessionID) override { openSessionWithID(sessionID); }
    void openRecord(const QString& recordID) override { openRecordWithID(recordID); }

    // These requests all go to IdleProjects, apart from the records above.
    void setSelectedIdleProjectID(const std::optional<QString>& id) override;
    void resumeIdleProject(const IdleProject& project) override;
    void snoozeIdleProject(const IdleProject& project, int days) override;
    void dropIdleProjects(const QList<IdleProject>& projects) override;
    void restoreIdleProject(const QString& key) override;
    void setIdleThreshold(int days) override;
    void reloadIdleBook() override;
};

} // namespace ferrolune

/*
 * Builds the continuity page's state from the record and idle project owners and forwards the
 * page's requests to them. Both sides meet in the store: an intent changes ContinuityRecords or
 * IdleProjects, and a later build() reads the result back, so nothing is cached here. Each intent
 * keeps a Publishing object alive while it works, and those that return a result compute it before
 * that object is destroyed.
 */
#include "app/workbench/WorkbenchContinuityPart.h"

#include "app/store/ContinuityRecords.h"
#include "app/store/FerroluneStore.h"
#include "app/store/IdleProjects.h"

namespace ferrolune {

// Reads in two steps: plain values go in with one assignment, then optional errors, the selection
// and the per-project maps are added.
void WorkbenchContinuityPart::build(WorkbenchState& built) const
{
    const ContinuityRecords& records = *store().continuityRecords();
    const IdleProjects& idle = *store().idleProjects();
    const IdleProjectBookInterface& book = idle.idleBook();
    ContinuityIntents::State& state = built.page<ContinuityIntents>();
    // Replaces the whole state, so acknowledgements, labels and refusals of an earlier build
    // cannot linger. Designated initializers must follow the order in which State declares its
    // fields.
    state = {
        .filter = records.continuityFilter(),
        .selectedRecordID = records.selectedRecordID(),
        .preferences = records.preferences(),
        .reminderError = std::nullopt,
        .acknowledgedRecordIDs = {},
        .idleProjects = idle.idleProjects(),
        .selectedIdleProjectID = std::nullopt,
        .droppedIdleProjects = idle.droppedIdleProjects(),
        .idleThresholdDays = book.archive().thresholdDays,
        .idleStorageError = std::nullopt,
        .resumeLabels = {},
        .openRefusals = {},
        .snoozedIdleProjects = idle.snoozedIdleProjectCount(),
    };
    if (const auto error = records.reminderInbox().storageError())
        state.reminderError = error->reason();
    // The inbox judges the record itself, not just its id, so the set has to be worked out anew
    // from the current records.
    for (const ContinuityRecord& record : records.reminderRecords()) {
        if (records.reminderInbox().isAcknowledged(record))
            state.acknowledgedRecordIDs.insert(record.id);
    }
    // Takes the id from the project that IdleProjects resolves, which need not be the id last
    // passed to setSelectedIdleProjectID.
    if (const auto selected = idle.selectedIdleProject())
        state.selectedIdleProjectID = selected->id;
    if (const auto error = book.storageError())
        state.idleStorageError = error->message();
    // as_const keeps the loop from detaching the list, which would copy it if its data is shared.
    for (const IdleProject& project : std::as_const(state.idleProjects)) {
        state.resumeLabels.insert(project.id, idle.resumeLabel(project));
        // Stores non-empty refusals alone, so a project id missing from openRefusals means there
        // is nothing to report. With two projects and one refusal, resumeLabels has two entries
        // and openRefusals one.
        if (const QString refusal = idle.openRefusal(project.id); !refusal.isEmpty())
            state.openRefusals.insert(project.id, refusal);
    }
}

void WorkbenchContinuityPart::setContinuityFilter(const QString& filter)
{
    const Publishing publishing(turn());
    store().continuityRecords()->setContinuityFilter(filter);
}

void WorkbenchContinuityPart::setSelectedRecordID(const std::optional<QString>& id)
{
    const Publishing publishing(turn());
    store().continuityRecords()->setSelectedRecordID(id);
}

// The result comes straight from ContinuityRecords; a caller has to look at it to learn whether
// the update was taken.
bool WorkbenchContinuityPart::updateRecord(const ContinuityRecord& record)
{
    const Publishing publishing(turn());
    return store().continuityRecords()->updateRecord(record);
}

bool WorkbenchContinuityPart::saveReminderTime(const ContinuityRecord& record)
{
    const Publishing publishing(turn());
    return store().continuityRecords()->saveReminderTime(record);
}

void WorkbenchContinuityPart::setRecordState(const ContinuityRecord& record, ContinuityRecord::State state)
{
    const Publishing publishing(turn());
    store().continuityRecords()->setRecordState(record, state);
}

// Passes the expected occurrence along with the id, because the id alone does not say which
// occurrence of the record the caller meant.
void WorkbenchContinuityPart::acknowledgeReminder(const QString& recordID, const ReminderOccurrence& expected)
{
    const Publishing publishing(turn());
    store().continuityRecords()->acknowledgeReminder(recordID, expected);
}

void WorkbenchContinuityPart::restoreReminder(const QString& recordID, const ReminderOccurrence& expected)
{
    const Publishing publishing(turn());
    store().continuityRecords()->restoreReminder(recordID, expected);
}

void WorkbenchContinuityPart::reloadReminderInbox()
{
    const Publishing publishing(turn());
    store().continuityRecords()->reloadReminderInbox();
}

// An empty id is passed on as it is; what then counts as selected is settled by IdleProjects and
// read back in build().
void WorkbenchContinuityPart::setSelectedIdleProjectID(const std::optional<QString>& id)
{
    const Publishing publishing(turn());
    store().idleProjects()->setSelectedIdleProjectID(id);
}

void WorkbenchContinuityPart::resumeIdleProject(const IdleProject& project)
{
    const Publishing publishing(turn());
    store().idleProjects()->resumeIdleProject(project);
}

// The day count is passed on unchanged, so any limit on it belongs to the caller or to
// IdleProjects.
void WorkbenchContinuityPart::snoozeIdleProject(const IdleProject& project, int days)
{
    const Publishing publishing(turn());
    store().idleProjects()->snoozeIdleProject(project, days);
}

void WorkbenchContinuityPart::dropIdleProjects(const QList<IdleProject>& projects)
{
    const Publishing publishing(turn());
    store().idleProjects()->dropIdleProjects(projects);
}

// Works from a key alone, so the caller needs no IdleProject value for what it restores.
void WorkbenchContinuityPart::restoreIdleProject(const QString& key)
{
    const Publishing publishing(turn());
    store().idleProjects()->restoreIdleProject(key);
}

void WorkbenchContinuityPart::setIdleThreshold(int days)
{
    const Publishing publishing(turn());
    store().idleProjects()->setIdleThreshold(days);
}

void WorkbenchContinuityPart::reloadIdleBook()
{
    const Publishing publishing(turn());
    store().idleProjects()->reloadIdleBook();
}

} // namespace ferrolune

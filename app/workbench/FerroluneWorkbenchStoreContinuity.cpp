// The continuity page's part of the adapter: records, reminders and idle projects.
#include "app/store/ContinuityRecords.h"
#include "app/store/FerroluneStore.h"
#include "app/store/IdleProjects.h"
#include "app/workbench/FerroluneWorkbenchStore.h"

namespace ferrolune {

// Each loop runs over a braced list whose member pointers must all have one type. The signals of
// the two classes therefore need a loop each, and a signal with a different signature needs a
// connect of its own.
void FerroluneWorkbenchStore::followContinuity()
{
    const auto stale = [this] { markStale(); };
    const ContinuityRecords* records = m_store.continuityRecords();
    for (const auto signal :
         {&ContinuityRecords::preferencesChanged, &ContinuityRecords::selectedRecordIDChanged,
          &ContinuityRecords::continuityFilterChanged})
        connect(records, signal, this, stale);
    for (const auto signal : {&IdleProjects::idleBookChanged, &IdleProjects::selectedIdleProjectIDChanged})
        connect(m_store.idleProjects(), signal, this, stale);
}

WorkbenchContinuityState FerroluneWorkbenchStore::continuityState() const
{
    const ContinuityRecords& records = *m_store.continuityRecords();
    const IdleProjects& idle = *m_store.idleProjects();
    const IdleProjectBookInterface& book = idle.idleBook();
    // Designated initializers must follow the order in which the struct declares its fields. The
    // fields set empty here are filled below, each only when there is something to report.
    WorkbenchContinuityState state{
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
    };
    if (const auto error = records.reminderInbox().storageError())
        state.reminderError = error->reason();
    // Only records that carry a reminder are looked at, so the set never names another record.
    // With reminder records a, b and c of which b is acknowledged, it holds just b.
    for (const ContinuityRecord& record : records.reminderRecords()) {
        if (records.reminderInbox().isAcknowledged(record))
            state.acknowledgedRecordIDs.insert(record.id);
    }
    // The id comes from the project that IdleProjects resolves as selected. When it resolves none,
    // the state shows no selection.
    if (const auto selected = idle.selectedIdleProject())
        state.selectedIdleProjectID = selected->id;
    if (const auto error = book.storageError())
        state.idleStorageError = error->message();
    // The loop walks the list already stored in the state, so each project shown has its label
    // under its own id; dropped projects get none from here. as_const keeps the Qt container from
    // detaching, which would copy it for nothing.
    for (const IdleProject& project : std::as_const(state.idleProjects))
        state.resumeLabels.insert(project.id, idle.resumeLabel(project));
    return state;
}

void FerroluneWorkbenchStore::setContinuityFilter(const QString& filter)
{
    const Publishing publishing(*this);
    m_store.continuityRecords()->setContinuityFilter(filter);
}

// An empty id is passed on like any other. The page sees the new selection through the next build,
// not through a value set here.
void FerroluneWorkbenchStore::setSelectedRecordID(const std::optional<QString>& id)
{
    const Publishing publishing(*this);
    m_store.continuityRecords()->setSelectedRecordID(id);
}

bool FerroluneWorkbenchStore::updateRecord(const ContinuityRecord& record)
{
    const Publishing publishing(*this);
    // The return value is worked out while the guard is still alive, so the answer is fixed before
    // the guard's destructor runs.
    return m_store.continuityRecords()->updateRecord(record);
}

void FerroluneWorkbenchStore::setRecordState(const ContinuityRecord& record, ContinuityRecord::State state)
{
    const Publishing publishing(*this);
    m_store.continuityRecords()->setRecordState(record, state);
}

// Nothing is noted in the state here: the next build asks the inbox again which records are
// acknowledged, and the same holds for restoreReminder().
void FerroluneWorkbenchStore::acknowledgeReminder(const QString& recordID, const ReminderOccurrence& expected)
{
    const Publishing publishing(*this);
    m_store.continuityRecords()->acknowledgeReminder(recordID, expected);
}

void FerroluneWorkbenchStore::restoreReminder(const QString& recordID, const ReminderOccurrence& expected)
{
    const Publishing publishing(*this);
    m_store.continuityRecords()->restoreReminder(recordID, expected);
}

void FerroluneWorkbenchStore::reloadReminderInbox()
{
    const Publishing publishing(*this);
    // The storage error is not cleared by hand. continuityState() reads it from the inbox at each
    // build, so it goes from the page once the inbox reports none.
    m_store.continuityRecords()->reloadReminderInbox();
}

void FerroluneWorkbenchStore::setSelectedIdleProjectID(const std::optional<QString>& id)
{
    const Publishing publishing(*this);
    m_store.idleProjects()->setSelectedIdleProjectID(id);
}

void FerroluneWorkbenchStore::resumeIdleProject(const IdleProject& project)
{
    const Publishing publishing(*this);
    m_store.idleProjects()->resumeIdleProject(project);
}

// The number of days is passed on unchecked, so any limit on it has to be kept by the caller or by
// IdleProjects.
void FerroluneWorkbenchStore::snoozeIdleProject(const IdleProject& project, int days)
{
    const Publishing publishing(*this);
    m_store.idleProjects()->snoozeIdleProject(project, days);
}

void FerroluneWorkbenchStore::dropIdleProjects(const QList<IdleProject>& projects)
{
    const Publishing publishing(*this);
    // The whole list goes over in one call under one guard, rather than project by project.
    m_store.idleProjects()->dropIdleProjects(projects);
}

// Works on a key where resuming and snoozing take the project itself.
void FerroluneWorkbenchStore::restoreIdleProject(const QString& key)
{
    const Publishing publishing(*this);
    m_store.idleProjects()->restoreIdleProject(key);
}

void FerroluneWorkbenchStore::setIdleThreshold(int days)
{
    const Publishing publishing(*this);
    // The page shows the threshold kept in the book's archive, so what it displays afterwards is
    // the stored value and not necessarily the number passed here.
    m_store.idleProjects()->setIdleThreshold(days);
}

void FerroluneWorkbenchStore::reloadIdleBook()
{
    const Publishing publishing(*this);
    // As with the reminder inbox, a storage error of the book is read anew by the next build.
    m_store.idleProjects()->reloadIdleBook();
}

} // namespace ferrolune

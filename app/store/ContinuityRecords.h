#pragma once

#include "app/store/ObservationState.h"
#include "app/store/StoreClock.h"
#include "app/store/StoreServices.h"
#include "app/store/WorkbenchPage.h"
#include "core/continuity/ContinuityRecord.h"
#include "core/continuity/UserPreferences.h"
#include "core/storage/LocalWorkspaceRepository.h"

#include <QObject>
#include <functional>
#include <optional>

namespace ferrolune {

class CodexHistory;
class SessionSources;

// Continuity records, reminder preferences and the reminder inbox over workspace.json and
// reminder-acknowledgements.json.
class ContinuityRecords final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<ferrolune::ContinuityRecord> records READ records NOTIFY recordsChanged)
    Q_PROPERTY(std::optional<QString> selectedRecordID READ selectedRecordID WRITE setSelectedRecordID NOTIFY
                   selectedRecordIDChanged)
    Q_PROPERTY(QString continuityFilter READ continuityFilter WRITE setContinuityFilter NOTIFY
                   continuityFilterChanged)
    Q_PROPERTY(std::optional<QString> storageError READ storageError NOTIFY storageErrorChanged)

public:
    static constexpr double snoozeSeconds = 86400;

    // The services and parts it calls; parts are only called after the store is built.
    struct Uses
    {
        SessionSources& sessions;
        const ObservationState& observation;
        CodexHistory& codexHistory;
        StoreClock& clock;
        decltype(StoreServices::reminderInbox) reminderInbox;
        QString dataDirectory;
    };

    explicit ContinuityRecords(Uses uses, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ContinuityRecords)

    // Builds the repository over workspace.json and the inbox, which reads its file at once.
    void openFiles();
    // Loads workspace.json; the first run writes the demo records into it.
    void loadWorkspace();

    const QList<ContinuityRecord>& records() const { return m_records; }
    void setRecords(QList<ContinuityRecord> records);
    const UserPreferences& preferences() const { return m_preferences; }
    void setPreferences(const UserPreferences& preferences);
    const std::optional<QString>& selectedRecordID() const { return m_selectedRecordID; }
    void setSelectedRecordID(std::optional<QString> id);
    const QString& continuityFilter() const { return m_continuityFilter; }
    void setContinuityFilter(QString filter);
    // Set once when workspace.json cannot be read or first saved; never cleared.
    const std::optional<QString>& storageError() const { return m_storageError; }
    const ReminderInboxInterface& reminderInbox() const { return *m_reminderInbox; }
    const LocalWorkspaceRepository& repository() const { return *m_repository; }

    // The records of the current mode, in stored order.
    QList<ContinuityRecord> visibleRecords() const;
    void selectFirstRecord();
    // The visible records with their progress moved to their linked sessions' latest activity.
    QList<ContinuityRecord> reminderRecords() const;
    // The records whose reminder is due now and not yet handled.
    QList<ContinuityRecord> dueRecords() const;
    void acknowledgeReminder(const QString& recordID, const ReminderOccurrence& expected);
    void restoreReminder(const QString& recordID, const ReminderOccurrence& expected);
    void reloadReminderInbox();

    // Records a session to pick up later, or opens the open record that already follows it.
    void saveForLater(const AgentSession& session);
    // Shows a record of the current mode on the continuity page under its state's filter.
    void openRecord(const QString& id);
    // The only writer of workspace.json; the published records and preferences change only
    // after the file did. False, with a toast, when nothing was saved.
    bool persist(const QList<ContinuityRecord>& records, const UserPreferences& preferences);
    // Replaces the record of the same id and mode; false when nothing was saved.
    bool updateRecord(const ContinuityRecord& record);
    // The same for a record whose reminder time was set; its notice names what was saved.
    bool saveReminderTime(const ContinuityRecord& record);
    // A snoozed record comes back a day later; any other state has no reminder time.
    void setRecordState(const ContinuityRecord& record, ContinuityRecord::State state);

Q_SIGNALS:
    // A message for the toast and a page to show; the store carries them out.
    void toastRequested(const QString& message);
    void pageRequested(ferrolune::WorkbenchPage page);
    void recordsChanged();
    void preferencesChanged();
    void selectedRecordIDChanged();
    void continuityFilterChanged();
    void storageErrorChanged();
    void reminderInboxChanged();

private:
    // Replaces the record of the same id and mode, then shows `saved`.
    bool replaceRecord(const ContinuityRecord& record, const QString& saved);
    // Runs `change` on the inbox for the reminder record `recordID`, toasting `done` when it did
    // something and the error's text when it threw.
    void changeReminder(const QString& recordID, const QString& done,
                        const std::function<bool(const ContinuityRecord&)>& change);
    void failStorage(const QString& description);

    Uses m_uses;
    std::optional<LocalWorkspaceRepository> m_repository;
    std::unique_ptr<ReminderInboxInterface> m_reminderInbox;
    QList<ContinuityRecord> m_records;
    UserPreferences m_preferences;
    std::optional<QString> m_selectedRecordID;
    QString m_continuityFilter;
    std::optional<QString> m_storageError;
};

} // namespace ferrolune

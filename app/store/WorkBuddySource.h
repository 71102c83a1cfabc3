#pragma once

#include "app/store/ObservationState.h"
#include "app/store/StoreClock.h"
#include "app/store/StoreServices.h"
#include "core/sessions/workbuddy/LocalAgentArchive.h"
#include "core/sessions/workbuddy/WorkBuddySnapshotGate.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

namespace ferrolune {

// The WorkBuddy local source: its two readers, the archived and live sessions and their
// activity.
class WorkBuddySource final : public QObject
{
    Q_OBJECT

public:
    using DirectoryReader = std::function<QCoro::Task<QList<AgentSession>>(bool force)>;
    using ActivityReader = std::function<QCoro::Task<WorkBuddyReadSnapshot>(Instant launchedAt)>;

    // The services and parts it calls; parts are only called after the store is built.
    struct Uses
    {
        const ObservationState& observation;
        StoreClock& clock;
        decltype(StoreServices::workBuddyReader) workBuddyReader;
        decltype(StoreServices::workBuddyActivityReader) workBuddyActivityReader;
        decltype(StoreServices::workBuddyApplicationLaunch) workBuddyApplicationLaunch;
        QString dataDirectory;
    };

    explicit WorkBuddySource(Uses uses, QObject* parent = nullptr);
    ~WorkBuddySource() override;
    Q_DISABLE_COPY_MOVE(WorkBuddySource)

    // Stores the readers from the services' substitutes or the defaults over one shared gate.
    void configureReaders();

    const DirectoryReader& directoryReader() const { return m_reader; }
    // Empty when a directory reader substitute was given without an activity reader.
    const ActivityReader& activityReader() const { return m_activityReader; }
    std::optional<Instant> applicationLaunch() const;

    const LocalAgentArchive& archive() const { return m_archive; }
    void setArchive(LocalAgentArchive archive);
    const std::optional<QList<AgentSession>>& liveSessions() const { return m_liveSessions; }
    void setLiveSessions(std::optional<QList<AgentSession>> sessions);
    const QHash<QString, WorkBuddyActivitySnapshot>& activities() const { return m_activities; }

    // The file the archive is kept in.
    QString archivePath() const;
    // Set when the archive file could not be loaded; nothing reads or writes WorkBuddy after.
    bool localArchiveBlocked() const { return m_localArchiveBlocked; }
    void blockArchive() { m_localArchiveBlocked = true; }

    // A new operation id; the directory read in flight is dropped.
    void abandonDirectoryRead();
    // Observation stopped WorkBuddy: the directory read in flight is dropped (readsStopped).
    void stopDirectoryReads();
    // Reads the session list into the archive and its file. Unforced, it runs only when no
    // read runs and shows progress only on a card that is neither connected nor failed.
    void refreshWorkBuddyDirectory(bool force);
    // Starts the 3 s activity loop unless it runs or WorkBuddy is not observed.
    void observeWorkBuddyActivity();
    void stopWorkBuddyActivity();
    void clearWorkBuddyActivity();

Q_SIGNALS:
    void sourceChanged();
    // For the connection card and the merge: a directory read began (`force`: asked for by
    // the user); it was read and saved (`changed` when the archive's sessions changed); it
    // failed with `message`;
    void directoryReadStarted(bool force);
    void directoryRead(bool changed, bool force);
    void directoryReadFailed(const QString& message);
    // the activity loop read the live sessions (`changed` when they or their phases moved);
    void liveSessionsRead(bool changed);
    // the live sessions went (WorkBuddy quit, or its activity stopped);
    void liveSessionsCleared();
    // observation stopped the reads: the card shows neither a connection nor a read.
    void readsStopped();

private:
    static QCoro::Task<void> runRead(QPointer<WorkBuddySource> self, DirectoryReader reader, bool force,
                                     QUuid operation, std::shared_ptr<TaskCancellation> cancellation);
    static QCoro::Task<void> runActivity(QPointer<WorkBuddySource> self, ActivityReader reader,
                                         QUuid generation, std::shared_ptr<TaskCancellation> cancellation);
    // Whether observation lets WorkBuddy be read at all.
    bool readable() const;
    void applyRead(const QList<AgentSession>& sessions, bool force);
    void failRead(const std::exception_ptr& error);
    void applyActivity(const WorkBuddyReadSnapshot& snapshot);

    Uses m_uses;
    std::shared_ptr<WorkBuddySnapshotGate> m_gate;
    DirectoryReader m_reader;
    ActivityReader m_activityReader;
    std::shared_ptr<TaskCancellation> m_activityTask;
    QUuid m_activityGeneration = QUuid::createUuid();
    QHash<QString, WorkBuddyActivitySnapshot> m_activities;
    std::optional<QList<AgentSession>> m_liveSessions;
    LocalAgentArchive m_archive;
    bool m_localArchiveBlocked = false;
    QUuid m_operation = QUuid::createUuid();
    std::shared_ptr<TaskCancellation> m_task;
};

} // namespace ferrolune

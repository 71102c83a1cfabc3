/*
 * Reads the WorkBuddy session list into an archive that is saved to a file, and reports each step
 * by signal. A refresh passes the observation gate, makes sure the activity loop runs, then starts
 * a detached coroutine under a new operation id and cancellation token. The reader's result comes
 * back through that coroutine, which applies or reports it only while its id is still current. The
 * archive in memory changes after the file is written, so a failed save leaves the old one
 * standing. Readers must be configured before the first refresh.
 */
#include "app/store/WorkBuddySource.h"

#include "app/store/DataFile.h"
#include "app/store/DetachedTask.h"
#include "core/localization/LuneL.h"
#include "core/sessions/workbuddy/WorkBuddyReadError.h"
#include "core/sessions/workbuddy/WorkBuddyReadOnlyClient.h"
#include "hooksupport/Instant.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

WorkBuddySource::WorkBuddySource(Uses uses, QObject* parent)
    : QObject(parent), m_uses(std::move(uses)), m_gate(std::make_shared<WorkBuddySnapshotGate>())
{}

// The coroutines hold their own references to these tokens and only a QPointer to the store, so
// after cancelling they can resume later and find it gone.
WorkBuddySource::~WorkBuddySource()
{
    if (m_task)
        m_task->cancel();
    if (m_activityTask)
        m_activityTask->cancel();
}

namespace {

// The default readers own the gate jointly, so a read still running on the pool outlives the
// store safely. Each step is named: GCC 12 destroys a closure temporary of a co_await
// full-expression twice, which released the gate once too often.
QCoro::Task<QList<AgentSession>> readDirectory(std::shared_ptr<WorkBuddySnapshotGate> gate, bool force)
{
    // The closure captures by value because it runs detached from this call; the read time is
    // taken when it runs, not when it is queued.
    std::function<QList<AgentSession>()> read = [gate, force] {
        return gate->readDirectory(WorkBuddyReadOnlyClient::defaultDatabaseURL(), currentInstant(), force);
    };
    co_return co_await awaitDetached<QList<AgentSession>>(std::move(read));
}

QCoro::Task<WorkBuddyReadSnapshot> readActivity(std::shared_ptr<WorkBuddySnapshotGate> gate, Instant launch)
{
    std::function<WorkBuddyReadSnapshot()> read = [gate, launch] {
        return gate->read(WorkBuddyReadOnlyClient::defaultDatabaseURL(), launch, currentInstant());
    };
    co_return co_await awaitDetached<WorkBuddyReadSnapshot>(std::move(read));
}

} // namespace

void WorkBuddySource::configureReaders()
{
    // A substitute takes no argument, so the force flag is dropped for it.
    if (m_uses.workBuddyReader) {
        m_reader = [read = m_uses.workBuddyReader](bool) { return read(); };
    } else {
        m_reader = [gate = m_gate](bool force) { return readDirectory(gate, force); };
    }
    // With a directory substitute alone, no activity reader is set and observeWorkBuddyActivity
    // returns without starting a loop.
    if (m_uses.workBuddyActivityReader)
        m_activityReader = m_uses.workBuddyActivityReader;
    else if (!m_uses.workBuddyReader)
        m_activityReader = [gate = m_gate](Instant launch) { return readActivity(gate, launch); };
}

std::optional<Instant> WorkBuddySource::applicationLaunch() const
{
    if (m_uses.workBuddyApplicationLaunch)
        return m_uses.workBuddyApplicationLaunch();
    return WorkBuddyReadOnlyClient::applicationLaunchedAt();
}

void WorkBuddySource::setArchive(LocalAgentArchive archive)
{
    if (m_archive == archive)
        return;
    m_archive = std::move(archive);
    Q_EMIT sourceChanged();
}

void WorkBuddySource::setLiveSessions(std::optional<QList<AgentSession>> sessions)
{
    // No list and an empty list are different values here, so going from one to the other does
    // signal.
    if (m_liveSessions == sessions)
        return;
    m_liveSessions = std::move(sessions);
    Q_EMIT sourceChanged();
}

// The new id makes both checks in runRead fail, so a late result is ignored even when the reader
// does not react to the cancel. The token is reset here because that coroutine will no longer do
// it.
void WorkBuddySource::abandonDirectoryRead()
{
    m_operation = QUuid::createUuid();
    if (m_task)
        m_task->cancel();
    m_task.reset();
}

void WorkBuddySource::stopDirectoryReads()
{
    abandonDirectoryRead();
    Q_EMIT readsStopped();
}

QString WorkBuddySource::archivePath() const
{
    return dataFile(m_uses.dataDirectory, u"local-agent-connections.json"_s);
}

bool WorkBuddySource::readable() const
{
    const ObservationState& observation = m_uses.observation;
    return !observation.terminating && !observation.suspended && observation.sessionsEnabled &&
           m_archive.enabled && !m_localArchiveBlocked;
}

void WorkBuddySource::refreshWorkBuddyDirectory(bool force)
{
    // Force overrides a read in flight but not the observation gate. A stopped activity loop is
    // started again by the next refresh that gets past this line.
    if (!readable() || (!force && m_task))
        return;
    observeWorkBuddyActivity();
    if (m_task)
        m_task->cancel();
    m_operation = QUuid::createUuid();

    Q_EMIT directoryReadStarted(force);
    m_task = std::make_shared<TaskCancellation>();
    runRead(QPointer(this), m_reader, force, m_operation, m_task);
}

QCoro::Task<void> WorkBuddySource::runRead(QPointer<WorkBuddySource> self, DirectoryReader reader, bool force,
                                           QUuid operation, std::shared_ptr<TaskCancellation> cancellation)
{
    if (!cancellation->isCancelled()) {
        QList<AgentSession> sessions;
        std::exception_ptr failure;
        try {
            sessions = co_await reader(force);
        } catch (...) {
            // The failure is kept, not handled here, so that a superseded or cancelled read stays
            // as silent about its error as about its result.
            failure = std::current_exception();
        }
        if (self && self->m_operation == operation && !cancellation->isCancelled()) {
            if (failure)
                self->failRead(failure);
            else
                self->applyRead(sessions, force);
        }
    }
    // Once a forced refresh has replaced this read, m_task belongs to the newer one. Resetting it
    // from here would let an unforced refresh start beside that read.
    if (self && self->m_operation == operation)
        self->m_task.reset();
}

void WorkBuddySource::applyRead(const QList<AgentSession>& sessions, bool force)
{
    // A missing read time counts as a change: a first read that finds 0 sessions against an empty
    // archive is still saved and stamped. A second unforced read with 0 sessions then writes
    // nothing and leaves the time as it was.
    const bool changed = sessions != m_archive.sessions || !m_archive.lastReadAt;
    if (changed || force) {
        LocalAgentArchive read = m_archive;
        read.sessions = sessions;
        read.lastReadAt = m_uses.clock.now();
        try {
            read.save(archivePath());
        } catch (...) {
            failRead(std::current_exception());
            // Without this return a failed save would be followed by directoryRead, which tells
            // listeners that it was saved.
            return;
        }
        setArchive(std::move(read));
    }

    Q_EMIT directoryRead(changed, force);
}

void WorkBuddySource::failRead(const std::exception_ptr& error)
{
    // This text stands for failures of other types and for a WorkBuddyReadError whose own message
    // is empty.
    QString message = LuneL(u"连接结果无法保存，请检查本机存储后重试。"_s);
    try {
        std::rethrow_exception(error);
    } catch (const WorkBuddyReadError& readError) {
        if (const QString text = readError.message(); !text.isEmpty())
            message = text;
    } catch (...) {
        // Anything else is in practice a save that failed.
    }
    Q_EMIT directoryReadFailed(message);
}

} // namespace ferrolune

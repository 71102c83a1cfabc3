#include "app/store/WorkBuddySource.h"

#include "app/store/DetachedTask.h"
#include "core/sessions/workbuddy/WorkBuddyReadOnlyClient.h"
#include "hooksupport/Instant.h"

namespace ferrolune {

WorkBuddySource::WorkBuddySource(StoreContext& context, QObject* parent)
    : QObject(parent), m_context(context), m_gate(std::make_shared<WorkBuddySnapshotGate>())
{}

WorkBuddySource::~WorkBuddySource()
{
    if (m_task)
        m_task->cancel();
    if (m_activityTask)
        m_activityTask->cancel();
}

namespace {

// The default readers own the gate jointly, so a read still running on the pool outlives the
// store safely.
QCoro::Task<QList<AgentSession>> readDirectory(std::shared_ptr<WorkBuddySnapshotGate> gate, bool force)
{
    co_return co_await awaitDetached<QList<AgentSession>>([gate, force] {
        return gate->readDirectory(WorkBuddyReadOnlyClient::defaultDatabaseURL(), currentInstant(), force);
    });
}

QCoro::Task<WorkBuddyReadSnapshot> readActivity(std::shared_ptr<WorkBuddySnapshotGate> gate, Instant launch)
{
    co_return co_await awaitDetached<WorkBuddyReadSnapshot>([gate, launch] {
        return gate->read(WorkBuddyReadOnlyClient::defaultDatabaseURL(), launch, currentInstant());
    });
}

} // namespace

void WorkBuddySource::configureReaders()
{
    const StoreServices& services = m_context.services;
    if (services.workBuddyReader) {
        m_reader = [read = services.workBuddyReader](bool) { return read(); };
    } else {
        m_reader = [gate = m_gate](bool force) { return readDirectory(gate, force); };
    }
    if (services.workBuddyActivityReader)
        m_activityReader = services.workBuddyActivityReader;
    else if (!services.workBuddyReader)
        m_activityReader = [gate = m_gate](Instant launch) { return readActivity(gate, launch); };
}

std::optional<Instant> WorkBuddySource::applicationLaunch() const
{
    if (m_context.services.workBuddyApplicationLaunch)
        return m_context.services.workBuddyApplicationLaunch();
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
    if (m_liveSessions == sessions)
        return;
    m_liveSessions = std::move(sessions);
    Q_EMIT sourceChanged();
}

void WorkBuddySource::setActivities(QHash<QString, WorkBuddyActivitySnapshot> activities)
{
    if (m_activities == activities)
        return;
    m_activities = std::move(activities);
    Q_EMIT sourceChanged();
}

void WorkBuddySource::abandonDirectoryRead()
{
    m_operation = QUuid::createUuid();
    if (m_task)
        m_task->cancel();
    m_task.reset();
}

void WorkBuddySource::refreshWorkBuddyDirectory(bool force)
{
    Q_UNUSED(force)
}

void WorkBuddySource::observeWorkBuddyActivity() {}

void WorkBuddySource::stopWorkBuddyActivity() {}

} // namespace ferrolune

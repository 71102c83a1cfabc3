#include "app/store/WorkBuddySource.h"

namespace ferrolune {

// The activity loop: while WorkBuddy runs, its sessions and live phases every 3 s, kept in
// memory only.

void WorkBuddySource::observeWorkBuddyActivity()
{
    if (m_activityTask || !m_activityReader || !readable())
        return;
    m_activityGeneration = QUuid::createUuid();
    m_activityTask = std::make_shared<TaskCancellation>();
    runActivity(QPointer(this), m_activityReader, m_activityGeneration, m_activityTask);
}

QCoro::Task<void> WorkBuddySource::runActivity(QPointer<WorkBuddySource> self, ActivityReader reader,
                                               QUuid generation,
                                               std::shared_ptr<TaskCancellation> cancellation)
{
    while (self && !cancellation->isCancelled()) {
        // No launch date means WorkBuddy is not running: the database is left alone.
        if (const std::optional<Instant> launch = self->applicationLaunch()) {
            std::optional<WorkBuddyReadSnapshot> snapshot;
            try {
                snapshot = co_await reader(*launch);
            } catch (...) {
                // Silent: the next pass tries again.
            }
            if (!self || cancellation->isCancelled() || self->m_activityGeneration != generation)
                co_return;
            // A result read for a WorkBuddy that quit or restarted meanwhile is not used.
            if (snapshot && self->applicationLaunch() == launch)
                self->applyActivity(*snapshot);
            else
                self->clearWorkBuddyActivity();
        } else {
            self->clearWorkBuddyActivity();
        }
        if (!self)
            co_return;
        // Not in the condition: GCC 12 miscompiles a co_await there.
        const bool slept = co_await self->m_uses.clock.sleep(3, cancellation);
        if (!slept)
            co_return;
    }
}

void WorkBuddySource::applyActivity(const WorkBuddyReadSnapshot& snapshot)
{
    const Instant now = m_uses.clock.now();
    bool activityChanged = snapshot.activities.size() != m_activities.size();
    for (auto read = snapshot.activities.cbegin(); !activityChanged && read != snapshot.activities.cend();
         ++read) {
        const auto known = m_activities.constFind(read.key());
        activityChanged = known == m_activities.cend() || !read->hasSameSource(*known) ||
                          read->phase(now) != known->phase(now);
    }
    const bool sessionsChanged = !m_liveSessions || *m_liveSessions != snapshot.sessions;
    m_liveSessions = snapshot.sessions;
    m_activities = snapshot.activities;
    if (activityChanged || sessionsChanged)
        Q_EMIT sourceChanged();
    Q_EMIT liveSessionsRead(activityChanged || sessionsChanged);
}

void WorkBuddySource::clearWorkBuddyActivity()
{
    if (m_activities.isEmpty() && !m_liveSessions)
        return;
    m_activities.clear();
    m_liveSessions.reset();
    Q_EMIT sourceChanged();
    Q_EMIT liveSessionsCleared();
}

void WorkBuddySource::stopWorkBuddyActivity()
{
    m_activityGeneration = QUuid::createUuid();
    if (m_activityTask)
        m_activityTask->cancel();
    m_activityTask.reset();
    clearWorkBuddyActivity();
}

} // namespace ferrolune

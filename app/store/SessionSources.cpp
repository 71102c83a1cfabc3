#include "app/store/SessionSources.h"

#include "app/store/CodexConnection.h"
#include "app/store/CodexLiveActivity.h"
#include "app/store/ContinuityRecords.h"
#include "app/store/ConversationFiles.h"
#include "app/store/ObservationLifecycle.h"
#include "app/store/Publish.h"
#include "app/store/WorkBuddySource.h"
#include "core/demo/DemoFixtures.h"

#include <algorithm>

namespace ferrolune {

using namespace Qt::StringLiterals;

SessionSources::SessionSources(StoreContext& context, QObject* parent)
    : QObject(parent), m_context(context), m_sessionFilter(u"全部"_s)
{}

void SessionSources::setSessions(QList<AgentSession> sessions)
{
    publish(this, m_sessions, std::move(sessions), &SessionSources::sessionsChanged);
}

void SessionSources::setUsage(QList<UsageSnapshot> usage)
{
    publish(this, m_usage, std::move(usage), &SessionSources::usageChanged);
}

void SessionSources::setSelectedSessionID(std::optional<QString> id)
{
    publish(this, m_selectedSessionID, std::move(id), &SessionSources::selectedSessionIDChanged);
}

void SessionSources::setSearch(QString search)
{
    publish(this, m_search, std::move(search), &SessionSources::searchChanged);
}

void SessionSources::setSessionFilter(QString filter)
{
    publish(this, m_sessionFilter, std::move(filter), &SessionSources::sessionFilterChanged);
}

void SessionSources::setShowingDemoData(bool showing)
{
    publish(this, m_showingDemoData, showing, &SessionSources::showingDemoDataChanged);
}

void SessionSources::selectFirstSession()
{
    setSelectedSessionID(m_sessions.isEmpty() ? std::nullopt : std::optional<QString>(m_sessions.first().id));
}

QList<AgentSession> SessionSources::personalSessions() const
{
    const Instant now = m_context.now();
    const StoreServices& services = m_context.services;
    QList<AgentSession> merged;

    // The stored live phase, never re-evaluated here: the activity merge decides when it decays.
    const QHash<QString, CodexActivitySnapshot>& codexActivities = m_context.codexLive->codexActivities();
    for (AgentSession session : m_context.codex->archiveSessions()) {
        const auto activity = codexActivities.constFind(session.id);
        session.phase = activity == codexActivities.constEnd() ? SessionPhase::unknown : activity->phase;
        merged.append(std::move(session));
    }

    const WorkBuddySource& workBuddy = *m_context.workBuddy;
    const QHash<QString, WorkBuddyActivitySnapshot>& workBuddyActivities = workBuddy.activities();
    const QList<AgentSession>& workBuddySessions =
        workBuddy.liveSessions() ? *workBuddy.liveSessions() : workBuddy.archive().sessions;
    for (AgentSession session : workBuddySessions) {
        const auto activity = workBuddyActivities.constFind(session.id);
        session.phase =
            activity == workBuddyActivities.constEnd() ? SessionPhase::unknown : activity->phase(now);
        merged.append(std::move(session));
    }

    merged.append(services.directoryController->sessions());
    merged.append(services.officialHookController->sessionRows());
    merged.append(services.openCodeServerController->sessionRows());
    merged.append(m_context.files->importedSessions());

    std::stable_sort(merged.begin(), merged.end(),
                     [](const AgentSession& a, const AgentSession& b) { return a.updatedAt > b.updatedAt; });
    return merged;
}

void SessionSources::mergeDirectoryConnections()
{
    const ObservationLifecycle& observation = *m_context.observation;
    m_context.services.deepSeekHarnessServiceController->configure(
        observation.harnessWanted(observation.observationSessionsEnabled()));
    Q_EMIT derivedStateChanged();
    if (m_showingDemoData)
        return;
    // Runs on every directory change: an equal list is not published again.
    setSessions(personalSessions());
}

void SessionSources::mergeOfficialObservations()
{
    const StoreServices& services = m_context.services;
    Q_EMIT derivedStateChanged();
    const bool realData = !services.officialHookController->sessionRows().isEmpty() ||
                          services.officialHookController->usageSnapshot().has_value() ||
                          !services.openCodeServerController->sessionRows().isEmpty() ||
                          services.deepSeekHarnessServiceController->enabled();
    if (realData)
        setShowingDemoData(false);
    if (!m_showingDemoData)
        setSessions(personalSessions());
    rebuildUsage();
}

void SessionSources::mergeAccountUsage()
{
    const AccountUsageControllerInterface& accounts = *m_context.services.accountUsageController;
    publish(this, m_accountUsageStates, accounts.states(), &SessionSources::accountUsageStatesChanged);
    if (!accounts.snapshots().isEmpty()) {
        setShowingDemoData(false);
        setSessions(personalSessions());
    }
    rebuildUsage();
}

} // namespace ferrolune

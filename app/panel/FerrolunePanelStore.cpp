#include "app/panel/FerrolunePanelStore.h"

#include "app/store/CodexConnection.h"
#include "app/store/CodexLiveActivity.h"
#include "app/store/FerroluneStore.h"
#include "app/store/SessionSources.h"
#include "app/store/SourceOpening.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ferrolune {

FerrolunePanelStore::FerrolunePanelStore(FerroluneStore& store, QObject* parent)
    : PanelStore(parent), m_store(store)
{
    SessionSources* sessions = store.sessionSources();
    connect(sessions, &SessionSources::sessionsChanged, this, &PanelStore::changed);
    connect(sessions, &SessionSources::showingDemoDataChanged, this, &PanelStore::changed);
    connect(store.codexConnection(), &CodexConnection::codexIsConnectedChanged, this, &PanelStore::changed);
    connect(store.codexLiveActivity(), &CodexLiveActivity::codexActivitiesChanged, this,
            &PanelStore::changed);
    connect(store.codexLiveActivity(), &CodexLiveActivity::codexModelConfigurationsChanged, this,
            &PanelStore::changed);
    connect(store.sourceOpening(), &SourceOpening::sourceOpenErrorChanged, this, &PanelStore::changed);
    connect(&store, &FerroluneStore::derivedStateChanged, this, &PanelStore::changed);
}

PanelStoreState FerrolunePanelStore::state(Instant at) const
{
    PanelStoreState state;
    const SessionSources* sessions = m_store.sessionSources();
    state.showingDemoData = sessions->showingDemoData();
    state.codexIsConnected = m_store.codexConnection()->codexIsConnected();
    state.sourceOpenError = m_store.sourceOpening()->sourceOpenError();
    if (state.showingDemoData)
        return state;
    const CodexLiveActivity* codex = m_store.codexLiveActivity();
    // TODO(#23): the WorkBuddy, hook, OpenCode and dsh evidence, the overview inputs, the resource
    // sample and the counts of due records and idle projects, once the store's panel feed
    // publishes them; until then only Codex tasks are live and no agent has an overview row.
    state.liveTasks =
        LiveTaskDetail::make(sessions->sessions(), codex->codexActivities(), at,
                             codex->codexModelConfigurations(), {}, {}, std::nullopt, std::nullopt);
    return state;
}

void FerrolunePanelStore::showPage(WorkbenchPage page)
{
    m_store.setUtilityPage(std::nullopt);
    m_store.setPage(page);
}

void FerrolunePanelStore::openSession(const QString& id)
{
    SessionSources* sessions = m_store.sessionSources();
    const QList<AgentSession>& listed = sessions->sessions();
    if (std::none_of(listed.cbegin(), listed.cend(),
                     [&](const AgentSession& session) { return session.id == id; }))
        return;
    sessions->setSearch({});
    sessions->setSessionFilter(u"全部"_s);
    sessions->setSelectedSessionID(id);
    showPage(WorkbenchPage::sessions);
}

void FerrolunePanelStore::refreshCodexWhenChanged(double, double)
{
    // TODO(#23): the store's refresh policy call, once the store offers it.
}

} // namespace ferrolune

#include "app/workbench/FerroluneWorkbenchStore.h"

#include "app/design/LuneAppSettings.h"
#include "app/store/CodexConnection.h"
#include "app/store/CodexHistory.h"
#include "app/store/FerroluneStore.h"
#include "core/localization/LuneLocalization.h"

namespace ferrolune {

FerroluneWorkbenchStore::FerroluneWorkbenchStore(FerroluneStore& store, LuneAppSettings& settings,
                                                 QObject* parent)
    : WorkbenchStoreOfIntents(parent), m_store(store), m_settings(settings)
{
    followStore();
    followWindowState();
    followHooks();
    followConnections();
    followServiceForms();
    followSettingsPage();
    followUsage();
    followContinuity();
    // The store's one turn, which the panel follows too. Any change the store announces leaves
    // the state stale, whether followed above or not.
    connect(m_store.publishTurn(), &PublishTurn::requested, this, [this] { m_stale = true; });
    connect(m_store.publishTurn(), &PublishTurn::turned, this, &FerroluneWorkbenchStore::publish);
    m_state = build();
}

void FerroluneWorkbenchStore::followStore()
{
    const auto stale = [this] { markStale(); };
    SessionSources* sources = m_store.sessionSources();
    for (const auto signal :
         {&SessionSources::sessionsChanged, &SessionSources::searchChanged,
          &SessionSources::sessionFilterChanged, &SessionSources::showingDemoDataChanged,
          &SessionSources::derivedStateChanged, &SessionSources::selectedSessionIDChanged})
        connect(sources, signal, this, stale);
    connect(m_store.codexLiveActivity(), &CodexLiveActivity::codexActivitiesChanged, this, stale);
    connect(m_store.continuityRecords(), &ContinuityRecords::recordsChanged, this, stale);
    connect(m_store.continuityRecords(), &ContinuityRecords::storageErrorChanged, this, stale);
    connect(m_store.codexHistory(), &CodexHistory::codexHistoryLoadingSessionIDChanged, this, stale);
    connect(m_store.codexHistory(), &CodexHistory::codexHistoryErrorsChanged, this, stale);
    // Whether a history may be read, or progress saved, follows the connection and its reads.
    connect(m_store.codexConnection(), &CodexConnection::codexIsRefreshingChanged, this, stale);
    connect(m_store.codexConnection(), &CodexConnection::codexIsConnectedChanged, this, stale);
    connect(m_store.sourceOpening(), &SourceOpening::sourceIsOpeningChanged, this, stale);
    connect(&m_store, &FerroluneStore::derivedStateChanged, this, stale);
    connect(&m_settings, &LuneAppSettings::settingsDidChange, this, stale);
    // The state's texts are made in the interface language as it is built: a switch builds and
    // publishes it at once, so every view changes language in the same turn.
    connect(&LuneLocalization::shared(), &LuneLocalization::languageDidChange, this, [this] {
        markStale();
        publish();
    });
}

WorkbenchState FerroluneWorkbenchStore::build() const
{
    WorkbenchSessionsState sessions = sessionsState();
    WorkbenchDetailState detail = detailState(sessions);
    return {std::move(sessions),     settingsState(), std::move(detail),
            windowState(),           hooksState(),    connectionsState(),
            conversationFileState(), harnessState(),  openCodeState(),
            settingsPageState(),     usageState(),    continuityState()};
}

void FerroluneWorkbenchStore::markStale()
{
    m_stale = true;
    m_store.publishTurn()->request(PublishTurn::Reach::workbench);
}

void FerroluneWorkbenchStore::rebuild() const
{
    if (!m_stale)
        return;
    m_stale = false;
    ++m_builds;
    WorkbenchState next = build();
    if (next == m_state)
        return;
    m_state = std::move(next);
    m_unannounced = true;
}

void FerroluneWorkbenchStore::publish()
{
    rebuild();
    if (!m_unannounced)
        return;
    m_unannounced = false;
    Q_EMIT stateChanged();
}

const WorkbenchState& FerroluneWorkbenchStore::state() const
{
    rebuild();
    return m_state;
}

void FerroluneWorkbenchStore::refresh()
{
    const Publishing publishing(*this);
    markStale();
}

Instant FerroluneWorkbenchStore::now() const
{
    return m_store.services().clock->now();
}

void FerroluneWorkbenchStore::watchSession(const QString& sessionID)
{
    const Publishing publishing(*this);
    if (m_watched[sessionID]++ == 0)
        markStale();
}

void FerroluneWorkbenchStore::unwatchSession(const QString& sessionID)
{
    const Publishing publishing(*this);
    const auto found = m_watched.find(sessionID);
    if (found == m_watched.end() || --*found > 0)
        return;
    m_watched.erase(found);
    markStale();
}

WorkbenchSessionsState FerroluneWorkbenchStore::sessionsState() const
{
    const SessionSources& sources = *m_store.sessionSources();
    return {
        .sessions = sources.sessions(),
        .filteredSessions = sources.filteredSessions(),
        .showingDemoData = sources.showingDemoData(),
        .search = sources.search(),
        .filter = sources.sessionFilter(),
        .selectedSessionID = sources.selectedSessionID(),
        .sessionShowings = sources.sessionShowings(),
        .activities = m_store.codexLiveActivity()->codexActivities(),
        .codexHasMoreThreads = m_store.codexConnection()->archiveHasMoreThreads(),
    };
}

WorkbenchSettingsState FerroluneWorkbenchStore::settingsState() const
{
    const LuneUIConfiguration& configuration = m_settings.configuration();
    return {
        .sessionLimit = configuration.sessionLimit,
        .messageLimit = configuration.messageLimit,
        .animations = configuration.animations,
        .clock = configuration.clock,
        .enabledFeatures = configuration.enabled,
        .finishedRetention = configuration.finishedRetention,
    };
}

WorkbenchDetailState FerroluneWorkbenchStore::detailState(const WorkbenchSessionsState& sessions) const
{
    const CodexHistory& history = *m_store.codexHistory();
    WorkbenchDetailState detail{
        .facts = {},
        .visibleRecords = m_store.continuityRecords()->visibleRecords(),
        .historyLoadingSessionID = history.codexHistoryLoadingSessionID(),
        .sourceIsOpening = m_store.sourceOpening()->sourceIsOpening(),
        .storageError = m_store.continuityRecords()->storageError(),
        .codexConnectionEnabled = m_store.codexConnection()->archiveEnabled(),
    };
    if (m_watched.isEmpty())
        return detail;
    // The live tasks are derived for every session at once; only the watched ones are kept.
    QHash<QString, LiveTaskDetail> liveTasks;
    for (const LiveTaskDetail& task : m_store.panelFeed()->liveTaskDetails(now())) {
        if (m_watched.contains(task.id))
            liveTasks.insert(task.id, task);
    }
    for (const AgentSession& session : sessions.sessions) {
        if (!m_watched.contains(session.id) || detail.facts.contains(session.id))
            continue;
        const auto error = history.codexHistoryErrors().constFind(session.id);
        const auto live = liveTasks.constFind(session.id);
        detail.facts.insert(session.id,
                            {
                                .sourceAction = m_store.sourceOpening()->sourceOpenAction(session),
                                .canReadHistory = history.canReadHistory(session.id),
                                .canSaveProgress = history.codexCanSaveProgress(session.id),
                                .historyError = error == history.codexHistoryErrors().cend()
                                                    ? std::nullopt
                                                    : std::optional(*error),
                                .historyReadAt = history.codexHistoryReadAt(session.id),
                                .historyHasMore = m_store.codexConnection()->historyHasMore(session.id),
                                .liveTask = live == liveTasks.cend() ? std::nullopt : std::optional(*live),
                            });
    }
    return detail;
}

void FerroluneWorkbenchStore::setSearch(const QString& search)
{
    const Publishing publishing(*this);
    m_store.sessionSources()->setSearch(search);
}

void FerroluneWorkbenchStore::setSessionFilter(const QString& filter)
{
    const Publishing publishing(*this);
    m_store.sessionSources()->setSessionFilter(filter);
}

void FerroluneWorkbenchStore::setSelectedSessionID(const std::optional<QString>& id)
{
    const Publishing publishing(*this);
    m_store.sessionSources()->setSelectedSessionID(id);
}

void FerroluneWorkbenchStore::openSourceAgent(const AgentSession& session)
{
    const Publishing publishing(*this);
    m_store.sourceOpening()->openSourceAgent(session);
}

void FerroluneWorkbenchStore::copySourceTitle(const AgentSession& session)
{
    const Publishing publishing(*this);
    m_store.sourceOpening()->copySourceTitle(session);
}

void FerroluneWorkbenchStore::openRecord(const QString& recordID)
{
    const Publishing publishing(*this);
    m_store.continuityRecords()->openRecord(recordID);
}

void FerroluneWorkbenchStore::saveForLater(const AgentSession& session)
{
    const Publishing publishing(*this);
    m_store.continuityRecords()->saveForLater(session);
}

void FerroluneWorkbenchStore::loadCodexHistory(const QString& sessionID)
{
    const Publishing publishing(*this);
    m_store.codexHistory()->loadCodexHistory(sessionID);
}

void FerroluneWorkbenchStore::openPopout(const AgentSession& session)
{
    const Publishing publishing(*this);
    if (m_popoutOpener)
        m_popoutOpener(session);
}

void FerroluneWorkbenchStore::showConnections()
{
    const Publishing publishing(*this);
    m_settings.setFeatureRoute(std::nullopt);
    m_store.setUtilityPage(WorkbenchUtilityPage::connections);
}

void FerroluneWorkbenchStore::openSession(const QString& id)
{
    const Publishing publishing(*this);
    m_store.sourceOpening()->openSession(id);
}

void FerroluneWorkbenchStore::showPage(WorkbenchPage page)
{
    const Publishing publishing(*this);
    m_store.showPage(page);
}

bool FerroluneWorkbenchStore::openUrl(const QUrl& url)
{
    const Publishing publishing(*this);
    return m_store.services().urlOpener && m_store.services().urlOpener->open(url);
}

void FerroluneWorkbenchStore::copyText(const QString& text)
{
    const Publishing publishing(*this);
    if (m_store.services().clipboard)
        m_store.services().clipboard->setText(text);
}

} // namespace ferrolune

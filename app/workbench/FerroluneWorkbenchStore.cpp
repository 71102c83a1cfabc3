#include "app/workbench/FerroluneWorkbenchStore.h"

#include "app/design/LuneAppSettings.h"
#include "app/store/CodexConnection.h"
#include "app/store/CodexHistory.h"
#include "app/store/FerroluneStore.h"

namespace ferrolune {

FerroluneWorkbenchStore::FerroluneWorkbenchStore(FerroluneStore& store, LuneAppSettings& settings,
                                                 QObject* parent)
    : WorkbenchStore(parent), m_store(store), m_settings(settings)
{
    const auto announce = [this] { Q_EMIT changed(); };
    SessionSources* sources = m_store.sessionSources();
    for (const auto signal : {&SessionSources::sessionsChanged, &SessionSources::searchChanged,
                              &SessionSources::sessionFilterChanged, &SessionSources::showingDemoDataChanged,
                              &SessionSources::derivedStateChanged})
        connect(sources, signal, this, announce);
    connect(sources, &SessionSources::selectedSessionIDChanged, this,
            &WorkbenchStore::selectedSessionIDChanged);
    connect(m_store.codexLiveActivity(), &CodexLiveActivity::codexActivitiesChanged, this, announce);
    connect(m_store.continuityRecords(), &ContinuityRecords::recordsChanged, this, announce);
    connect(m_store.continuityRecords(), &ContinuityRecords::storageErrorChanged, this, announce);
    connect(m_store.codexHistory(), &CodexHistory::codexHistoryLoadingSessionIDChanged, this, announce);
    connect(m_store.codexHistory(), &CodexHistory::codexHistoryErrorsChanged, this, announce);
    // Whether a history may be read, or progress saved, follows the connection and its reads.
    connect(m_store.codexConnection(), &CodexConnection::codexIsRefreshingChanged, this, announce);
    connect(m_store.codexConnection(), &CodexConnection::codexIsConnectedChanged, this, announce);
    connect(m_store.sourceOpening(), &SourceOpening::sourceIsOpeningChanged, this, announce);
    connect(&m_store, &FerroluneStore::derivedStateChanged, this, announce);
    connect(&m_settings, &LuneAppSettings::settingsDidChange, this, announce);
    followWindowState();
}

Instant FerroluneWorkbenchStore::now() const
{
    return m_store.services().clock->now();
}

QList<AgentSession> FerroluneWorkbenchStore::sessions() const
{
    return m_store.sessionSources()->sessions();
}

QList<AgentSession> FerroluneWorkbenchStore::filteredSessions() const
{
    return m_store.sessionSources()->filteredSessions();
}

bool FerroluneWorkbenchStore::showingDemoData() const
{
    return m_store.sessionSources()->showingDemoData();
}

QString FerroluneWorkbenchStore::search() const
{
    return m_store.sessionSources()->search();
}

void FerroluneWorkbenchStore::setSearch(const QString& search)
{
    m_store.sessionSources()->setSearch(search);
}

QString FerroluneWorkbenchStore::sessionFilter() const
{
    return m_store.sessionSources()->sessionFilter();
}

void FerroluneWorkbenchStore::setSessionFilter(const QString& filter)
{
    m_store.sessionSources()->setSessionFilter(filter);
}

std::optional<QString> FerroluneWorkbenchStore::selectedSessionID() const
{
    return m_store.sessionSources()->selectedSessionID();
}

void FerroluneWorkbenchStore::setSelectedSessionID(const std::optional<QString>& id)
{
    m_store.sessionSources()->setSelectedSessionID(id);
}

std::optional<CodexActivitySnapshot> FerroluneWorkbenchStore::codexActivity(const QString& sessionID) const
{
    return m_store.panelFeed()->codexActivity(sessionID);
}

bool FerroluneWorkbenchStore::codexHasMoreThreads() const
{
    return m_store.codexConnection()->archiveHasMoreThreads();
}

qint64 FerroluneWorkbenchStore::sessionLimit() const
{
    return m_settings.configuration().sessionLimit;
}

bool FerroluneWorkbenchStore::animations() const
{
    return m_settings.configuration().animations;
}

bool FerroluneWorkbenchStore::popoutEnabled() const
{
    return m_settings.configuration().enabled.contains(LuneFeature::popout);
}

QString FerroluneWorkbenchStore::dateTimeText(Instant date) const
{
    return m_settings.dateTimeText(date);
}

QString FerroluneWorkbenchStore::clockText(Instant date) const
{
    return m_settings.clockText(date);
}

QList<ContinuityRecord> FerroluneWorkbenchStore::visibleRecords() const
{
    return m_store.continuityRecords()->visibleRecords();
}

std::optional<QString> FerroluneWorkbenchStore::codexHistoryLoadingSessionID() const
{
    return m_store.codexHistory()->codexHistoryLoadingSessionID();
}

SourceOpenAction FerroluneWorkbenchStore::sourceOpenAction(const AgentSession& session) const
{
    return m_store.sourceOpening()->sourceOpenAction(session);
}

bool FerroluneWorkbenchStore::sourceIsOpening() const
{
    return m_store.sourceOpening()->sourceIsOpening();
}

std::optional<QString> FerroluneWorkbenchStore::storageError() const
{
    return m_store.continuityRecords()->storageError();
}

bool FerroluneWorkbenchStore::codexCanSaveProgress(const QString& sessionID) const
{
    return m_store.codexHistory()->codexCanSaveProgress(sessionID);
}

bool FerroluneWorkbenchStore::canReadHistory(const QString& sessionID) const
{
    return m_store.codexHistory()->canReadHistory(sessionID);
}

std::optional<QString> FerroluneWorkbenchStore::codexHistoryError(const QString& sessionID) const
{
    const auto& errors = m_store.codexHistory()->codexHistoryErrors();
    const auto found = errors.constFind(sessionID);
    return found == errors.cend() ? std::nullopt : std::optional(*found);
}

std::optional<LiveTaskDetail> FerroluneWorkbenchStore::liveTaskDetail(const QString& sessionID) const
{
    return m_store.panelFeed()->liveTaskDetail(sessionID);
}

bool FerroluneWorkbenchStore::codexConnectionEnabled() const
{
    return m_store.codexConnection()->archiveEnabled();
}

void FerroluneWorkbenchStore::openSourceAgent(const AgentSession& session)
{
    m_store.sourceOpening()->openSourceAgent(session);
}

void FerroluneWorkbenchStore::copySourceTitle(const AgentSession& session)
{
    m_store.sourceOpening()->copySourceTitle(session);
}

void FerroluneWorkbenchStore::openRecord(const QString& recordID)
{
    m_store.continuityRecords()->openRecord(recordID);
}

void FerroluneWorkbenchStore::saveForLater(const AgentSession& session)
{
    m_store.continuityRecords()->saveForLater(session);
}

void FerroluneWorkbenchStore::loadCodexHistory(const QString& sessionID)
{
    m_store.codexHistory()->loadCodexHistory(sessionID);
}

void FerroluneWorkbenchStore::openPopout(const AgentSession& session)
{
    if (m_popoutOpener)
        m_popoutOpener(session);
}

qint64 FerroluneWorkbenchStore::messageLimit() const
{
    return m_settings.configuration().messageLimit;
}

std::optional<Instant> FerroluneWorkbenchStore::codexHistoryReadAt(const QString& sessionID) const
{
    return m_store.codexHistory()->codexHistoryReadAt(sessionID);
}

bool FerroluneWorkbenchStore::codexHistoryHasMore(const QString& sessionID) const
{
    return m_store.codexConnection()->historyHasMore(sessionID);
}

void FerroluneWorkbenchStore::showConnections()
{
    m_settings.setFeatureRoute(std::nullopt);
    m_store.setUtilityPage(WorkbenchUtilityPage::connections);
}

void FerroluneWorkbenchStore::openSession(const QString& id)
{
    m_store.sourceOpening()->openSession(id);
}

void FerroluneWorkbenchStore::showPage(WorkbenchPage page)
{
    m_store.showPage(page);
}

bool FerroluneWorkbenchStore::openUrl(const QUrl& url)
{
    return m_store.services().urlOpener && m_store.services().urlOpener->open(url);
}

void FerroluneWorkbenchStore::copyText(const QString& text)
{
    if (m_store.services().clipboard)
        m_store.services().clipboard->setText(text);
}

} // namespace ferrolune

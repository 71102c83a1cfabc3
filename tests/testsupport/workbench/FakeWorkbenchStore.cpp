#include "testsupport/workbench/FakeWorkbenchStore.h"

#include "app/design/LuneDateTexts.h"
#include "core/demo/DemoFixtures.h"
#include "core/localization/LuneLocalization.h"
#include "core/navigation/SourceNavigationPolicy.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

FakeWorkbenchStore::FakeWorkbenchStore(QObject* parent) : WorkbenchStore(parent) {}

FakeWorkbenchStore* FakeWorkbenchStore::demo(Instant now, QObject* parent)
{
    auto* store = new FakeWorkbenchStore(parent);
    store->clock = now;
    store->sessionList = DemoFixtures::sessions(now);
    store->records = DemoFixtures::records(now);
    store->demoData = true;
    return store;
}

QList<AgentSession> FakeWorkbenchStore::filteredSessions() const
{
    QList<AgentSession> shown;
    for (const AgentSession& session : sessionList) {
        const bool kept = filter == u"全部"_s || (filter == u"需关注"_s && needsAttention(session.phase)) ||
                          (filter == u"进行中"_s && session.phase == SessionPhase::running);
        const QString text = session.title + u' ' + session.projectName + u' ' + session.provider.name();
        if (kept && (searchText.isEmpty() || text.contains(searchText, Qt::CaseInsensitive)))
            shown.append(session);
    }
    return shown;
}

void FakeWorkbenchStore::setSearch(const QString& search)
{
    searchText = search;
    Q_EMIT changed();
}

void FakeWorkbenchStore::setSessionFilter(const QString& value)
{
    filter = value;
    Q_EMIT changed();
}

void FakeWorkbenchStore::setSelectedSessionID(const std::optional<QString>& id)
{
    if (selection == id)
        return;
    selection = id;
    Q_EMIT selectedSessionIDChanged();
}

std::optional<CodexActivitySnapshot> FakeWorkbenchStore::codexActivity(const QString& sessionID) const
{
    const auto found = activities.constFind(sessionID);
    return found == activities.cend() ? std::nullopt : std::optional(*found);
}

QString FakeWorkbenchStore::dateTimeText(Instant date) const
{
    return LuneDateTexts::dateTime(date, u"24"_s, LuneLocalization::shared().resolvedLanguage());
}

QString FakeWorkbenchStore::clockText(Instant date) const
{
    return LuneDateTexts::clock(date, u"24"_s, LuneLocalization::shared().resolvedLanguage());
}

QList<ContinuityRecord> FakeWorkbenchStore::visibleRecords() const
{
    QList<ContinuityRecord> visible;
    for (const ContinuityRecord& record : records) {
        if (record.isDemo == demoData)
            visible.append(record);
    }
    return visible;
}

SourceOpenAction FakeWorkbenchStore::sourceOpenAction(const AgentSession& session) const
{
    return SourceNavigationPolicy::action(session, true, true, false, false);
}

std::optional<QString> FakeWorkbenchStore::codexHistoryError(const QString& sessionID) const
{
    const auto found = historyErrors.constFind(sessionID);
    return found == historyErrors.cend() ? std::nullopt : std::optional(*found);
}

std::optional<LiveTaskDetail> FakeWorkbenchStore::liveTaskDetail(const QString& sessionID) const
{
    const auto found = liveTasks.constFind(sessionID);
    return found == liveTasks.cend() ? std::nullopt : std::optional(*found);
}

void FakeWorkbenchStore::openSourceAgent(const AgentSession& session)
{
    calls.append(u"openSourceAgent "_s + session.id);
}

void FakeWorkbenchStore::copySourceTitle(const AgentSession& session)
{
    calls.append(u"copySourceTitle "_s + session.id);
}

void FakeWorkbenchStore::openRecord(const QString& recordID)
{
    calls.append(u"openRecord "_s + recordID);
}

void FakeWorkbenchStore::saveForLater(const AgentSession& session)
{
    calls.append(u"saveForLater "_s + session.id);
}

void FakeWorkbenchStore::loadCodexHistory(const QString& sessionID)
{
    calls.append(u"loadCodexHistory "_s + sessionID);
}

void FakeWorkbenchStore::openPopout(const AgentSession& session)
{
    calls.append(u"openPopout "_s + session.id);
}

void FakeWorkbenchStore::showConnections()
{
    calls.append(u"showConnections"_s);
    route.reset();
    utility = WorkbenchUtilityPage::connections;
    publish();
}

void FakeWorkbenchStore::openSession(const QString& sessionID)
{
    calls.append(u"openSession "_s + sessionID);
}

void FakeWorkbenchStore::showPage(WorkbenchPage page)
{
    calls.append(u"showPage "_s + rawValue(page));
    utility.reset();
    route.reset();
    currentPage = page;
    publish();
}

bool FakeWorkbenchStore::openUrl(const QUrl& url)
{
    calls.append(u"openUrl "_s + url.toString());
    return openerAccepts;
}

void FakeWorkbenchStore::copyText(const QString& text)
{
    calls.append(u"copyText "_s + text);
}

void FakeWorkbenchStore::setUtilityPage(std::optional<WorkbenchUtilityPage> page)
{
    utility = page;
    publish();
}

void FakeWorkbenchStore::setFeatureRoute(std::optional<LuneFeature> feature)
{
    route = feature;
    publish();
}

void FakeWorkbenchStore::setShowSettings(bool show)
{
    settingsShown = show;
    publish();
}

void FakeWorkbenchStore::setSettingsDestination(LuneSettingsPage destination)
{
    calls.append(u"settingsDestination "_s + QString::fromLatin1(rawValue(destination)));
}

void FakeWorkbenchStore::settingsSheetShown()
{
    calls.append(u"settingsSheetShown"_s);
}

void FakeWorkbenchStore::settingsSheetDismissed()
{
    calls.append(u"settingsSheetDismissed"_s);
}

} // namespace ferrolune

#include "testsupport/workbench/FakeWorkbenchStore.h"

#include "app/store/UrlOpenerInterface.h"
#include "core/demo/DemoFixtures.h"
#include "core/navigation/SourceNavigationPolicy.h"

#include <QMetaEnum>

namespace ferrolune {

using namespace Qt::StringLiterals;

FakeWorkbenchStore::FakeWorkbenchStore(QObject* parent) : WorkbenchStore(parent)
{
    serve(*this);
}

FakeWorkbenchStore* FakeWorkbenchStore::demo(Instant now, QObject* parent)
{
    auto* store = new FakeWorkbenchStore(parent);
    store->clock = now;
    store->next.sessions.sessions = DemoFixtures::sessions(now);
    store->next.sessions.showingDemoData = true;
    store->next.detail.visibleRecords = DemoFixtures::records(now);
    store->next.page<UsageIntents>().usage = DemoFixtures::usage(now);
    return store;
}

WorkbenchState FakeWorkbenchStore::derived() const
{
    WorkbenchState built = next;
    WorkbenchSessionsState& listed = built.sessions;
    listed.filteredSessions.clear();
    for (const AgentSession& session : listed.sessions) {
        const QString& filter = listed.filter;
        const bool kept = filter == u"全部"_s || (filter == u"需关注"_s && needsAttention(session.phase)) ||
                          (filter == u"进行中"_s && session.phase == SessionPhase::running);
        const QString text = session.title + u' ' + session.projectName + u' ' + session.provider.name();
        if (kept && (listed.search.isEmpty() || text.contains(listed.search, Qt::CaseInsensitive)))
            listed.filteredSessions.append(session);
    }

    WorkbenchDetailState& detail = built.detail;
    detail.visibleRecords.clear();
    for (const ContinuityRecord& record : next.detail.visibleRecords) {
        if (record.isDemo == listed.showingDemoData)
            detail.visibleRecords.append(record);
    }
    detail.facts.clear();
    for (const AgentSession& session : listed.sessions) {
        if (watched.contains(session.id) && !detail.facts.contains(session.id))
            detail.facts.insert(session.id, factsOf(session));
    }

    built.page<UsageIntents>().showingDemoData = listed.showingDemoData;
    built.page<UsageIntents>().codexIsConnected = built.window.codexIsConnected;
    built.page<UsageIntents>().codexConnectionStatus = built.window.codexConnectionStatus;
    built.page<UsageIntents>().codexLastReadAt = built.window.codexLastReadAt;
    return built;
}

WorkbenchSessionFacts FakeWorkbenchStore::factsOf(const AgentSession& session) const
{
    WorkbenchSessionFacts facts = next.detail.facts.value(session.id);
    if (facts.sourceAction == SourceOpenAction())
        facts.sourceAction = SourceNavigationPolicy::action(session, true, true, false, false);
    return facts;
}

const WorkbenchState& FakeWorkbenchStore::state() const
{
    m_state = derived();
    return m_state;
}

void FakeWorkbenchStore::publish()
{
    WorkbenchState published = derived();
    if (published == m_published)
        return;
    m_published = std::move(published);
    Q_EMIT stateChanged();
}

void FakeWorkbenchStore::note(Intent intent, QVariantList arguments)
{
    calls.append({intent, std::move(arguments)});
}

QStringList FakeWorkbenchStore::callLines() const
{
    const QMetaEnum intents = QMetaEnum::fromType<Intent>();
    QStringList lines;
    for (const Call& call : calls) {
        QStringList words{QString::fromLatin1(intents.valueToKey(static_cast<int>(call.intent)))};
        for (const QVariant& argument : call.arguments)
            words.append(argument.typeId() == QMetaType::QStringList ? argument.toStringList().join(u',')
                                                                     : argument.toString());
        lines.append(words.join(u' '));
    }
    return lines;
}

void FakeWorkbenchStore::watchSession(const QString& sessionID)
{
    if (watched[sessionID]++ == 0)
        publish();
}

void FakeWorkbenchStore::unwatchSession(const QString& sessionID)
{
    const auto found = watched.find(sessionID);
    if (found == watched.end() || --*found > 0)
        return;
    watched.erase(found);
    publish();
}

void FakeWorkbenchStore::refresh()
{
    publish();
}

void FakeWorkbenchStore::setSearch(const QString& search)
{
    next.sessions.search = search;
    publish();
}

void FakeWorkbenchStore::setSessionFilter(const QString& value)
{
    next.sessions.filter = value;
    publish();
}

void FakeWorkbenchStore::setSelectedSessionID(const std::optional<QString>& id)
{
    next.sessions.selectedSessionID = id;
    publish();
}

void FakeWorkbenchStore::openSourceAgent(const AgentSession& session)
{
    note(Intent::openSourceAgent, {session.id});
}

void FakeWorkbenchStore::copySourceTitle(const AgentSession& session)
{
    note(Intent::copySourceTitle, {session.id});
}

void FakeWorkbenchStore::openRecord(const QString& recordID)
{
    note(Intent::openRecord, {recordID});
}

void FakeWorkbenchStore::saveForLater(const AgentSession& session)
{
    note(Intent::saveForLater, {session.id});
}

void FakeWorkbenchStore::loadCodexHistory(const QString& sessionID)
{
    note(Intent::loadCodexHistory, {sessionID});
}

void FakeWorkbenchStore::openPopout(const AgentSession& session)
{
    note(Intent::openPopout, {session.id});
}

void FakeWorkbenchStore::showConnections()
{
    note(Intent::showConnections);
    next.window.featureRoute.reset();
    next.window.utilityPage = WorkbenchUtilityPage::connections;
    publish();
}

void FakeWorkbenchStore::openSession(const QString& sessionID)
{
    note(Intent::openSession, {sessionID});
}

void FakeWorkbenchStore::showPage(WorkbenchPage page)
{
    note(Intent::showPage, {rawValue(page)});
    next.window.utilityPage.reset();
    next.window.featureRoute.reset();
    next.window.page = page;
    publish();
}

QCoro::Task<std::optional<QString>> FakeWorkbenchStore::openUrl(const QUrl& url)
{
    note(Intent::openUrl, {url});
    return UrlOpenerInterface::answered(openerRefusal);
}

void FakeWorkbenchStore::copyText(const QString& text)
{
    note(Intent::copyText, {text});
}

void FakeWorkbenchStore::setUtilityPage(std::optional<WorkbenchUtilityPage> page)
{
    next.window.utilityPage = page;
    publish();
}

void FakeWorkbenchStore::setFeatureRoute(std::optional<LuneFeature> feature)
{
    next.window.featureRoute = feature;
    publish();
}

void FakeWorkbenchStore::setShowSettings(bool show)
{
    next.window.showSettings = show;
    publish();
}

void FakeWorkbenchStore::setSettingsDestination(LuneSettingsPage destination)
{
    note(Intent::setSettingsDestination, {QString::fromLatin1(rawValue(destination))});
}

void FakeWorkbenchStore::settingsSheetShown()
{
    note(Intent::settingsSheetShown);
}

void FakeWorkbenchStore::settingsSheetDismissed()
{
    note(Intent::settingsSheetDismissed);
}

void FakeWorkbenchStore::previewHooks(AgentHookProvider provider, bool enableQuota, bool removing)
{
    note(Intent::previewHooks, {QString::fromLatin1(rawValue(provider)), enableQuota, removing});
}

void FakeWorkbenchStore::cancelHookPreview()
{
    note(Intent::cancelHookPreview);
}

void FakeWorkbenchStore::applyHookPlan(bool backupConsent)
{
    note(Intent::applyHookPlan, {backupConsent});
}

void FakeWorkbenchStore::pauseHooks(AgentHookProvider provider)
{
    note(Intent::pauseHooks, {QString::fromLatin1(rawValue(provider))});
}

void FakeWorkbenchStore::selectQuota(const std::optional<QString>& id)
{
    note(Intent::selectQuota, {id ? QVariant(*id) : QVariant()});
}

QCoro::Task<std::optional<QString>> FakeWorkbenchStore::openHookBackupFolder(AgentHookProvider provider)
{
    note(Intent::openHookBackupFolder, {QString::fromLatin1(rawValue(provider))});
    return UrlOpenerInterface::answered(openerRefusal);
}

void FakeWorkbenchStore::scanAgentInstallations()
{
    note(Intent::scanAgentInstallations);
}

void FakeWorkbenchStore::usagePageShown()
{
    note(Intent::usagePageShown);
}

void FakeWorkbenchStore::refreshCodex(bool force)
{
    note(Intent::refreshCodex, {force});
}

void FakeWorkbenchStore::refreshAccountUsage(const AgentProvider& provider)
{
    note(Intent::refreshAccountUsage, {provider.rawValue()});
}

void FakeWorkbenchStore::connectLocalAgent(const AgentProvider& provider)
{
    note(Intent::connectLocalAgent, {provider.rawValue()});
}

void FakeWorkbenchStore::refreshLocalAgent(const AgentProvider& provider)
{
    note(Intent::refreshLocalAgent, {provider.rawValue()});
}

void FakeWorkbenchStore::disconnectLocalAgent(const AgentProvider& provider)
{
    note(Intent::disconnectLocalAgent, {provider.rawValue()});
}

QCoro::Task<std::optional<QString>> FakeWorkbenchStore::openLocalAgent(const AgentProvider& provider)
{
    note(Intent::openLocalAgent, {provider.rawValue()});
    return UrlOpenerInterface::answered(openerRefusal);
}

void FakeWorkbenchStore::copyAgentConnectionCheck()
{
    note(Intent::copyAgentConnectionCheck);
}

void FakeWorkbenchStore::recoverCodexRuntime()
{
    note(Intent::recoverCodexRuntime);
}

bool FakeWorkbenchStore::setShowingDemoData(bool showing)
{
    note(Intent::setShowingDemoData, {showing});
    if (!refuseDemoSwitch)
        next.sessions.showingDemoData = showing;
    publish();
    return next.sessions.showingDemoData == showing;
}

void FakeWorkbenchStore::enableSessionsFeature()
{
    note(Intent::enableSessionsFeature);
    next.settings.enabledFeatures.insert(LuneFeature::sessions);
    publish();
}

void FakeWorkbenchStore::selectConversationFile(const QString& path, ConversationImportFormat format)
{
    note(Intent::selectConversationFile, {QString::fromLatin1(rawValue(format)), path});
}

std::optional<QString> FakeWorkbenchStore::importConversations(const ImportedConversationBatch& batch)
{
    note(Intent::importConversations);
    if (!importFailure)
        importedBatches.append(batch);
    return importFailure;
}

void FakeWorkbenchStore::enterConnections()
{
    note(Intent::enterConnections);
}

void FakeWorkbenchStore::leaveConnections()
{
    note(Intent::leaveConnections);
}

void FakeWorkbenchStore::refreshConversationFile()
{
    note(Intent::refreshConversationFile);
}

void FakeWorkbenchStore::previewConversationFileAgain()
{
    note(Intent::previewConversationFileAgain);
}

void FakeWorkbenchStore::confirmConversationFile()
{
    note(Intent::confirmConversationFile);
}

void FakeWorkbenchStore::cancelConversationFileReading()
{
    note(Intent::cancelConversationFileReading);
}

void FakeWorkbenchStore::disconnectConversationFile()
{
    note(Intent::disconnectConversationFile);
}

bool FakeWorkbenchStore::connectHarness(const QString& launchURL)
{
    note(Intent::connectHarness, {launchURL});
    return true;
}

void FakeWorkbenchStore::readHarnessBalance()
{
    note(Intent::readHarnessBalance);
}

void FakeWorkbenchStore::restoreHarnessConnection()
{
    note(Intent::restoreHarnessConnection);
}

void FakeWorkbenchStore::rememberHarnessConnection()
{
    note(Intent::rememberHarnessConnection);
}

void FakeWorkbenchStore::forgetHarnessConnection()
{
    note(Intent::forgetHarnessConnection);
}

void FakeWorkbenchStore::connectOpenCode(const QString& address, OpenCodeServerProtocol protocol,
                                         const QString& password)
{
    note(Intent::connectOpenCode, {address, OpenCodeServerDialect::of(protocol).rawValue, password});
}

void FakeWorkbenchStore::disconnectOpenCode()
{
    note(Intent::disconnectOpenCode);
}

void FakeWorkbenchStore::finishGettingStarted()
{
    note(Intent::finishGettingStarted);
    next.page<ConnectionsIntents>().onboardingCompleted = true;
    next.window.utilityPage.reset();
    next.window.featureRoute.reset();
    if (next.settings.enabledFeatures.contains(LuneFeature::sessions))
        next.window.page = WorkbenchPage::sessions;
    publish();
}

void FakeWorkbenchStore::openDoubaoWork(bool installed, std::function<void(bool)> done)
{
    note(Intent::openDoubaoWork, {installed});
    pendingDoubao = std::move(done);
}

void FakeWorkbenchStore::runDiagnostics()
{
    note(Intent::runDiagnostics);
    next.page<SettingsIntents>().checkedAt = clock;
    publish();
}

void FakeWorkbenchStore::persistPreferences(const UserPreferences& preferences)
{
    note(Intent::persistPreferences);
    if (persistAccepts && !next.page<SettingsIntents>().preferencesStorageError)
        next.page<SettingsIntents>().preferences = preferences;
    publish();
}

void FakeWorkbenchStore::setLocalTokenHistory(bool on)
{
    note(Intent::setLocalTokenHistory, {on});
    next.page<UsageIntents>().localTokenHistory = on;
    publish();
}

void FakeWorkbenchStore::setUsageTab(UsageTab tab)
{
    note(Intent::setUsageTab, {tab == UsageTab::trend});
    next.page<UsageIntents>().tab = tab;
    publish();
}

void FakeWorkbenchStore::setContinuityFilter(const QString& value)
{
    next.page<ContinuityIntents>().filter = value;
    publish();
}

void FakeWorkbenchStore::setSelectedRecordID(const std::optional<QString>& id)
{
    next.page<ContinuityIntents>().selectedRecordID = id;
    publish();
}

bool FakeWorkbenchStore::updateRecord(const ContinuityRecord& record)
{
    note(Intent::updateRecord, {record.id});
    return replaceRecord(record);
}

bool FakeWorkbenchStore::saveReminderTime(const ContinuityRecord& record)
{
    note(Intent::saveReminderTime, {record.id});
    return replaceRecord(record);
}

bool FakeWorkbenchStore::replaceRecord(const ContinuityRecord& record)
{
    recordArguments.append(record);
    if (!updateAccepts)
        return false;
    for (ContinuityRecord& stored : next.detail.visibleRecords) {
        if (stored.id == record.id && stored.isDemo == record.isDemo) {
            stored = record;
            publish();
            return true;
        }
    }
    return false;
}

void FakeWorkbenchStore::setRecordState(const ContinuityRecord& record, ContinuityRecord::State state)
{
    note(Intent::setRecordState, {record.id, QString::fromLatin1(rawValue(state))});
    recordArguments.append(record);
}

void FakeWorkbenchStore::acknowledgeReminder(const QString& recordID, const ReminderOccurrence&)
{
    note(Intent::acknowledgeReminder, {recordID});
}

void FakeWorkbenchStore::restoreReminder(const QString& recordID, const ReminderOccurrence&)
{
    note(Intent::restoreReminder, {recordID});
}

void FakeWorkbenchStore::reloadReminderInbox()
{
    note(Intent::reloadReminderInbox);
}

void FakeWorkbenchStore::setSelectedIdleProjectID(const std::optional<QString>& id)
{
    next.page<ContinuityIntents>().selectedIdleProjectID = id;
    publish();
}

void FakeWorkbenchStore::resumeIdleProject(const IdleProject& project)
{
    note(Intent::resumeIdleProject, {project.id});
}

void FakeWorkbenchStore::snoozeIdleProject(const IdleProject& project, int days)
{
    note(Intent::snoozeIdleProject, {project.id, days});
    if (!snoozeRemovesProject)
        return;
    next.page<ContinuityIntents>().idleProjects.removeIf(
        [&](const IdleProject& listed) { return listed.id == project.id; });
    publish();
}

void FakeWorkbenchStore::dropIdleProjects(const QList<IdleProject>& projects)
{
    QStringList ids;
    for (const IdleProject& project : projects)
        ids.append(project.id);
    note(Intent::dropIdleProjects, {ids});
}

void FakeWorkbenchStore::restoreIdleProject(const QString& key)
{
    note(Intent::restoreIdleProject, {key});
}

void FakeWorkbenchStore::setIdleThreshold(int days)
{
    note(Intent::setIdleThreshold, {days});
}

void FakeWorkbenchStore::reloadIdleBook()
{
    note(Intent::reloadIdleBook);
}

} // namespace ferrolune

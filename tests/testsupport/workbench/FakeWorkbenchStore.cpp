#include "testsupport/workbench/FakeWorkbenchStore.h"

#include "core/demo/DemoFixtures.h"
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
    store->usage.usage = DemoFixtures::usage(now);
    return store;
}

WorkbenchState FakeWorkbenchStore::build() const
{
    WorkbenchState built;
    WorkbenchSessionsState& listed = built.sessions;
    listed.sessions = sessionList;
    for (const AgentSession& session : sessionList) {
        const bool kept = filter == u"全部"_s || (filter == u"需关注"_s && needsAttention(session.phase)) ||
                          (filter == u"进行中"_s && session.phase == SessionPhase::running);
        const QString text = session.title + u' ' + session.projectName + u' ' + session.provider.name();
        if (kept && (searchText.isEmpty() || text.contains(searchText, Qt::CaseInsensitive)))
            listed.filteredSessions.append(session);
    }
    listed.showingDemoData = demoData;
    listed.search = searchText;
    listed.filter = filter;
    listed.selectedSessionID = selection;
    listed.activities = activities;
    listed.codexHasMoreThreads = hasMoreThreads;

    built.settings = {.sessionLimit = limit,
                      .messageLimit = characterLimit,
                      .animations = animate,
                      .clock = u"24"_s,
                      .enabledFeatures = enabled,
                      .finishedRetention = retention};

    WorkbenchDetailState& detail = built.detail;
    for (const ContinuityRecord& record : records) {
        if (record.isDemo == demoData)
            detail.visibleRecords.append(record);
    }
    detail.historyLoadingSessionID = loadingID;
    detail.sourceIsOpening = opening;
    detail.storageError = storage;
    detail.codexConnectionEnabled = codexEnabled;
    for (const AgentSession& session : sessionList) {
        if (watched.contains(session.id) && !detail.facts.contains(session.id))
            detail.facts.insert(session.id, factsOf(session));
    }

    built.window = {.page = currentPage,
                    .utilityPage = utility,
                    .featureRoute = route,
                    .toast = toastText,
                    .importStorageError = importError,
                    .sourceOpenError = openError,
                    .codexLastReadAt = codexReadAt,
                    .codexIsConnected = codexConnected,
                    .codexConnectionStatus = codexStatus,
                    .reminderStorageError = reminderError,
                    .dueRecordIDs = dueRecords,
                    .showSettings = settingsShown};
    built.hooks = hookState;
    built.connections = connectionsState;
    built.settingsPage = settingsPage;

    built.usage = usage;
    built.usage.showingDemoData = demoData;
    built.usage.codexIsConnected = codexConnected;
    built.usage.codexConnectionStatus = codexStatus;
    built.usage.codexLastReadAt = codexReadAt;
    built.continuity = continuity;
    return built;
}

WorkbenchSessionFacts FakeWorkbenchStore::factsOf(const AgentSession& session) const
{
    const QString& id = session.id;
    return {
        .sourceAction = SourceNavigationPolicy::action(session, true, true, false, false),
        .canReadHistory = readable.contains(id),
        .canSaveProgress = savable.contains(id),
        .historyError = historyErrors.contains(id) ? std::optional(historyErrors.value(id)) : std::nullopt,
        .historyReadAt = historyReadAt.contains(id) ? std::optional(historyReadAt.value(id)) : std::nullopt,
        .historyHasMore = historyHasMore.contains(id),
        .liveTask = liveTasks.contains(id) ? std::optional(liveTasks.value(id)) : std::nullopt};
}

const WorkbenchState& FakeWorkbenchStore::state() const
{
    m_state = build();
    return m_state;
}

void FakeWorkbenchStore::publish()
{
    WorkbenchState next = build();
    if (next == m_published)
        return;
    m_published = std::move(next);
    Q_EMIT stateChanged();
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

void FakeWorkbenchStore::setSearch(const QString& search)
{
    searchText = search;
    publish();
}

void FakeWorkbenchStore::setSessionFilter(const QString& value)
{
    filter = value;
    publish();
}

void FakeWorkbenchStore::setSelectedSessionID(const std::optional<QString>& id)
{
    selection = id;
    publish();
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

void FakeWorkbenchStore::previewHooks(AgentHookProvider provider, bool enableQuota, bool removing)
{
    calls.append(u"previewHooks %1 %2 %3"_s.arg(QLatin1StringView(rawValue(provider)))
                     .arg(enableQuota ? u"quota"_s : u"noQuota"_s)
                     .arg(removing ? u"remove"_s : u"enable"_s));
}

void FakeWorkbenchStore::cancelHookPreview()
{
    calls.append(u"cancelHookPreview"_s);
}

void FakeWorkbenchStore::applyHookPlan(bool backupConsent)
{
    calls.append(u"applyHookPlan "_s + (backupConsent ? u"consent"_s : u"noConsent"_s));
}

void FakeWorkbenchStore::pauseHooks(AgentHookProvider provider)
{
    calls.append(u"pauseHooks "_s + QLatin1StringView(rawValue(provider)));
}

void FakeWorkbenchStore::selectQuota(const std::optional<QString>& id)
{
    calls.append(u"selectQuota "_s + id.value_or(u"none"_s));
}

void FakeWorkbenchStore::openHookBackupFolder()
{
    calls.append(u"openHookBackupFolder"_s);
}

void FakeWorkbenchStore::scanAgentInstallations()
{
    calls.append(u"scan"_s);
}

void FakeWorkbenchStore::usagePageShown()
{
    calls.append(u"usagePageShown"_s);
}

void FakeWorkbenchStore::refreshCodex(bool force)
{
    calls.append(force ? u"refreshCodex force"_s : u"refreshCodex"_s);
}

void FakeWorkbenchStore::refreshAccountUsage(const AgentProvider& provider)
{
    calls.append(u"refreshAccountUsage "_s + provider.rawValue());
}

void FakeWorkbenchStore::connectLocalAgent(const AgentProvider& provider)
{
    calls.append(u"connect "_s + provider.rawValue());
}

void FakeWorkbenchStore::refreshLocalAgent(const AgentProvider& provider)
{
    calls.append(u"refresh "_s + provider.rawValue());
}

void FakeWorkbenchStore::disconnectLocalAgent(const AgentProvider& provider)
{
    calls.append(u"disconnect "_s + provider.rawValue());
}

void FakeWorkbenchStore::openLocalAgent(const AgentProvider& provider)
{
    calls.append(u"open "_s + provider.rawValue());
}

void FakeWorkbenchStore::copyAgentConnectionCheck()
{
    calls.append(u"copyCheck"_s);
}

void FakeWorkbenchStore::recoverCodexRuntime()
{
    calls.append(u"recoverCodexRuntime"_s);
}

bool FakeWorkbenchStore::setShowingDemoData(bool showing)
{
    calls.append(u"showingDemoData "_s + (showing ? u"true"_s : u"false"_s));
    if (!refuseDemoSwitch)
        demoData = showing;
    publish();
    return demoData == showing;
}

void FakeWorkbenchStore::enableSessionsFeature()
{
    enabled.insert(LuneFeature::sessions);
    calls.append(u"enableSessions"_s);
    publish();
}

void FakeWorkbenchStore::selectConversationFile(const QString& path, ConversationImportFormat format)
{
    calls.append(u"selectFile "_s + QString::fromLatin1(rawValue(format)) + u' ' + path);
}

std::optional<QString> FakeWorkbenchStore::importConversations(const ImportedConversationBatch& batch)
{
    calls.append(u"import"_s);
    if (!importFailure)
        importedBatches.append(batch);
    return importFailure;
}

void FakeWorkbenchStore::leaveConnections()
{
    calls.append(u"leaveConnections"_s);
}

void FakeWorkbenchStore::finishGettingStarted()
{
    calls.append(u"finishGettingStarted"_s);
    connectionsState.onboardingCompleted = true;
    utility.reset();
    route.reset();
    if (enabled.contains(LuneFeature::sessions))
        currentPage = WorkbenchPage::sessions;
    publish();
}

void FakeWorkbenchStore::openDoubaoWork(bool installed, std::function<void(bool)> done)
{
    calls.append(u"openDoubaoWork "_s + (installed ? u"true"_s : u"false"_s));
    pendingDoubao = std::move(done);
}

void FakeWorkbenchStore::runDiagnostics()
{
    calls.append(u"runDiagnostics"_s);
    settingsPage.checkedAt = clock;
    publish();
}

void FakeWorkbenchStore::persistPreferences(const UserPreferences& preferences)
{
    calls.append(u"persistPreferences"_s);
    if (persistAccepts && !settingsPage.preferencesStorageError)
        settingsPage.preferences = preferences;
    publish();
}

void FakeWorkbenchStore::setLocalTokenHistory(bool on)
{
    usage.localTokenHistory = on;
    calls.append(on ? u"localTokenHistory on"_s : u"localTokenHistory off"_s);
    calls.append(u"rebuildUsage"_s);
    publish();
}

void FakeWorkbenchStore::setContinuityFilter(const QString& value)
{
    continuity.filter = value;
    publish();
}

void FakeWorkbenchStore::setSelectedRecordID(const std::optional<QString>& id)
{
    continuity.selectedRecordID = id;
    publish();
}

bool FakeWorkbenchStore::updateRecord(const ContinuityRecord& record)
{
    calls.append(u"updateRecord "_s + record.id);
    recordArguments.append(record);
    if (!updateAccepts)
        return false;
    for (ContinuityRecord& stored : records) {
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
    calls.append(u"setRecordState "_s + record.id + u' ' + QString::fromLatin1(rawValue(state)));
    recordArguments.append(record);
}

void FakeWorkbenchStore::acknowledgeReminder(const QString& recordID, const ReminderOccurrence&)
{
    calls.append(u"acknowledgeReminder "_s + recordID);
}

void FakeWorkbenchStore::restoreReminder(const QString& recordID, const ReminderOccurrence&)
{
    calls.append(u"restoreReminder "_s + recordID);
}

void FakeWorkbenchStore::reloadReminderInbox()
{
    calls.append(u"reloadReminderInbox"_s);
}

void FakeWorkbenchStore::setSelectedIdleProjectID(const std::optional<QString>& id)
{
    continuity.selectedIdleProjectID = id;
    publish();
}

void FakeWorkbenchStore::resumeIdleProject(const IdleProject& project)
{
    calls.append(u"resumeIdleProject "_s + project.id);
}

void FakeWorkbenchStore::snoozeIdleProject(const IdleProject& project, int days)
{
    calls.append(u"snoozeIdleProject %1 %2"_s.arg(project.id).arg(days));
}

void FakeWorkbenchStore::dropIdleProjects(const QList<IdleProject>& projects)
{
    QStringList ids;
    for (const IdleProject& project : projects)
        ids.append(project.id);
    calls.append(u"dropIdleProjects "_s + ids.join(u','));
}

void FakeWorkbenchStore::restoreIdleProject(const QString& key)
{
    calls.append(u"restoreIdleProject "_s + key);
}

void FakeWorkbenchStore::setIdleThreshold(int days)
{
    calls.append(u"setIdleThreshold "_s + QString::number(days));
}

void FakeWorkbenchStore::reloadIdleBook()
{
    calls.append(u"reloadIdleBook"_s);
}

} // namespace ferrolune

#include "app/store/CodexConnection.h"
#include "app/store/CodexHistory.h"
#include "app/store/CodexLiveActivity.h"
#include "app/store/ContinuityRecords.h"
#include "app/store/ConversationFiles.h"
#include "app/store/FerroluneStore.h"
#include "app/store/IdleProjects.h"
#include "app/store/LocalAgentConnections.h"
#include "app/store/ObservationLifecycle.h"
#include "app/store/SessionSources.h"
#include "app/store/WorkBuddySource.h"
#include "core/demo/DemoFixtures.h"
#include "core/localization/LuneLocalization.h"

#include <QMetaProperty>
#include <algorithm>

namespace ferrolune {

// Construction, in its fixed order. The services of later subsystems arrive built in the
// bundle; the store only wires, loads and starts them. Nothing is activated here: the shell's
// first configureObservation does that.
void FerroluneStore::construct()
{
    StoreServices& services = m_services;
    wirePublishTurn();
    // A followed file's refresh keeps the mode shown in the imported archive.
    connect(&m_sessions, &SessionSources::showingDemoDataChanged, &m_files,
            [files = &m_files, sources = &m_sessions] { files->followDemoMode(sources->showingDemoData()); });

    m_workBuddy.configureReaders();
    m_codex.openServices();

    m_continuity.openFiles();
    m_files.openFiles();
    m_idle.openBook();

    const Instant now = m_services.clock->now();
    m_sessions.setSessions(DemoFixtures::sessions(now));
    // Nothing is switched off yet: the demo usage.
    m_sessions.rebuildUsage();
    m_continuity.setRecords(DemoFixtures::records(now));

    // The token history reports before any file is loaded.
    connect(services.codexUsageHistoryController.get(), &CodexUsageHistoryControllerInterface::changed,
            &m_sessions, &SessionSources::rebuildUsage);
    // Its error is shown where the history is: the views hear of it as of every controller's state.
    connect(services.codexUsageHistoryController.get(), &CodexUsageHistoryControllerInterface::changed, this,
            &FerroluneStore::derivedStateChanged);

    m_continuity.loadWorkspace();
    takeImportedData();
    // The examples are shown in the interface language, the stored demo records localized as
    // they are read: a switch makes them anew and turns the store, so every view reads them again.
    connect(&LuneLocalization::shared(), &LuneLocalization::languageDidChange, &m_sessions,
            &SessionSources::followLanguage);
    connect(&LuneLocalization::shared(), &LuneLocalization::languageDidChange, this,
            &FerroluneStore::derivedStateChanged);

    // Whoever selects a session (an operation or a view), the desktop client follows it first:
    // the lifecycle commands it once the merge that moved the selection returned.
    for (const auto signal : {&SessionSources::selectedSessionIDChanged, &SessionSources::selectionSettled})
        connect(&m_sessions, signal, &m_observation, &ObservationLifecycle::followSelection);
    connect(&m_sessions, &SessionSources::visibleDataRefreshed, &m_continuity,
            &ContinuityRecords::selectFirstRecord);
    // Each session's phase and live state are decided in one place, the merge, whenever the live
    // evidence moves; the panel and the workbench read that one decision.
    connect(&m_codexLive, &CodexLiveActivity::codexActivitiesChanged, &m_sessions,
            &SessionSources::decideLiveTasks);
    m_sessions.selectFirstSession();
    m_continuity.selectFirstRecord();

    wireChangeCallbacks();
    wireLiveEvidence();
    takeDirectoryData();

    services.directoryController->scan();
    m_localAgents.restoreLocalAgents();
    services.accountUsageController->setWorkBuddyEnabled(m_workBuddy.archive().enabled);
    services.accountUsageController->refreshAll();

    m_codex.loadCache();
}

// Every signal of the store, of each of its parts and of each service it holds requests the turn
// as it is emitted: a change nobody listed still reaches every view.
void FerroluneStore::wirePublishTurn()
{
    // What only the workbench shows: its navigation, search, filters and selections.
    const QMetaMethod workbenchOnly[] = {
        QMetaMethod::fromSignal(&FerroluneStore::pageChanged),
        QMetaMethod::fromSignal(&FerroluneStore::utilityPageChanged),
        QMetaMethod::fromSignal(&FerroluneStore::usageTabChanged),
        QMetaMethod::fromSignal(&FerroluneStore::showSettingsChanged),
        QMetaMethod::fromSignal(&FerroluneStore::toastChanged),
        QMetaMethod::fromSignal(&SessionSources::searchChanged),
        QMetaMethod::fromSignal(&SessionSources::sessionFilterChanged),
        QMetaMethod::fromSignal(&SessionSources::selectedSessionIDChanged),
        QMetaMethod::fromSignal(&SessionSources::selectionSettled),
        QMetaMethod::fromSignal(&ContinuityRecords::continuityFilterChanged),
        QMetaMethod::fromSignal(&ContinuityRecords::selectedRecordIDChanged),
        QMetaMethod::fromSignal(&IdleProjects::selectedIdleProjectIDChanged),
    };
    m_publishTurn.follow(this, staticMetaObject, workbenchOnly);
    // The parts are the store's object properties.
    const QMetaObject& store = staticMetaObject;
    for (int index = store.propertyOffset(); index < store.propertyCount(); ++index) {
        const QMetaProperty property = store.property(index);
        if (!property.metaType().flags().testFlag(QMetaType::PointerToQObject))
            continue;
        if (const QObject* part = property.read(this).value<QObject*>())
            m_publishTurn.follow(part, *part->metaObject(), workbenchOnly);
    }
    // A service is followed as the store knows it: through its interface.
    const auto service = [this](const QObject* publisher, const QMetaObject& type) {
        if (publisher)
            m_publishTurn.follow(publisher, type, {});
    };
    const StoreServices& services = m_services;
    service(services.settings, LuneAppSettingsInterface::staticMetaObject);
    service(services.accountUsageController.get(), AccountUsageControllerInterface::staticMetaObject);
    service(services.codexUsageHistoryController.get(),
            CodexUsageHistoryControllerInterface::staticMetaObject);
    service(services.directoryController.get(), LocalDirectoryControllerInterface::staticMetaObject);
    service(services.officialHookController.get(), OfficialHookControllerInterface::staticMetaObject);
    service(services.openCodeServerController.get(), OpenCodeServerControllerInterface::staticMetaObject);
    service(services.deepSeekHarnessServiceController.get(),
            DeepSeekHarnessServiceControllerInterface::staticMetaObject);
}

// Evidence that moves no listed session still moves the live state: each announcement has it
// decided again. The controllers' `changed` and WorkBuddy's live reads are left out: the merge
// each starts decides once.
void FerroluneStore::wireLiveEvidence()
{
    SessionSources* sources = &m_sessions;
    const auto decide = &SessionSources::decideLiveTasks;
    connect(&m_codexLive, &CodexLiveActivity::codexModelConfigurationsChanged, sources, decide);
    connect(&m_codex, &CodexConnection::codexIsConnectedChanged, sources, decide);
    const StoreServices& services = m_services;
    connect(services.openCodeServerController.get(), &OpenCodeServerControllerInterface::publishedChanged,
            sources, decide);
    connect(services.deepSeekHarnessServiceController.get(),
            &DeepSeekHarnessServiceControllerInterface::stateChanged, sources, decide);
}

void FerroluneStore::wireChangeCallbacks()
{
    const StoreServices& services = m_services;
    // Controllers are switched from one place, before the merges below hear of a change.
    connect(services.directoryController.get(), &LocalDirectoryControllerInterface::changed, &m_observation,
            &ObservationLifecycle::reconfigureHarness);
    connect(&m_codex, &CodexConnection::codexIsConnectedChanged, &m_observation,
            &ObservationLifecycle::reconfigureTokenHistory);
    if (services.settings)
        connect(services.settings, &LuneAppSettingsInterface::changed, &m_observation,
                &ObservationLifecycle::reconfigureTokenHistory);
    SessionSources* sources = &m_sessions;
    // The sources announce their changes; only the merge combines them.
    connect(&m_codex, &CodexConnection::overviewPublished, sources, &SessionSources::mergeCodexOverview);
    connect(&m_codex, &CodexConnection::cacheRestored, sources, &SessionSources::mergeCodexCache);
    connect(&m_codex, &CodexConnection::codexUsageChanged, sources, &SessionSources::rebuildUsage);
    connect(&m_codexHistory, &CodexHistory::archiveUpdated, sources, &SessionSources::mergeSessions);
    connect(&m_codexHistory, &CodexHistory::identityCleared, sources,
            &SessionSources::mergeCodexIdentityCleared);
    // The WorkBuddy card shows a read before the merge shows its sessions.
    connect(&m_workBuddy, &WorkBuddySource::directoryReadStarted, &m_localAgents,
            &LocalAgentConnections::showWorkBuddyReadStarted);
    connect(&m_workBuddy, &WorkBuddySource::directoryRead, &m_localAgents,
            &LocalAgentConnections::showWorkBuddyRead);
    connect(&m_workBuddy, &WorkBuddySource::directoryReadFailed, &m_localAgents,
            &LocalAgentConnections::showWorkBuddyReadFailed);
    connect(&m_workBuddy, &WorkBuddySource::readsStopped, &m_localAgents,
            &LocalAgentConnections::markWorkBuddyStopped);
    connect(&m_workBuddy, &WorkBuddySource::directoryRead, sources, &SessionSources::mergeWorkBuddyDirectory);
    connect(&m_workBuddy, &WorkBuddySource::liveSessionsRead, sources,
            &SessionSources::mergeWorkBuddyActivity);
    connect(&m_workBuddy, &WorkBuddySource::liveSessionsCleared, sources, &SessionSources::mergeSessions);
    connect(&m_files, &ConversationFiles::demoModeChosen, sources, &SessionSources::mergeDemoMode);
    connect(&m_files, &ConversationFiles::importSelected, sources, &SessionSources::mergeImportSelected);
    connect(&m_files, &ConversationFiles::importMerged, sources, &SessionSources::mergeImported);
    connect(services.accountUsageController.get(), &AccountUsageControllerInterface::changed, sources,
            &SessionSources::mergeAccountUsage);
    connect(services.directoryController.get(), &LocalDirectoryControllerInterface::changed, sources,
            &SessionSources::mergeDirectoryConnections);
    connect(services.officialHookController.get(), &OfficialHookControllerInterface::changed, sources,
            &SessionSources::mergeOfficialObservations);
    connect(services.openCodeServerController.get(), &OpenCodeServerControllerInterface::changed, sources,
            &SessionSources::mergeOfficialObservations);
    connect(services.deepSeekHarnessServiceController.get(),
            &DeepSeekHarnessServiceControllerInterface::changed, sources,
            &SessionSources::mergeOfficialObservations);
}

// The imported archive decides demo mode, and shows its sessions alone until the other sources
// report. An unreadable one hides demo data once the continuity records hold real work.
void FerroluneStore::takeImportedData()
{
    const std::optional<bool> showingDemoData = m_files.loadImported();
    if (m_files.importStorageError()) {
        const QList<ContinuityRecord>& records = m_continuity.records();
        if (std::any_of(records.begin(), records.end(), [](const auto& record) { return !record.isDemo; }))
            m_sessions.mergeStartData({});
        return;
    }
    if (!showingDemoData)
        return;
    m_sessions.setShowingDemoData(*showingDemoData);
    if (!*showingDemoData)
        m_sessions.mergeStartData(m_files.importedSessions());
}

// Directory sessions, or a directory connection the user switched on, end demo mode at once.
void FerroluneStore::takeDirectoryData()
{
    const LocalDirectoryControllerInterface& directory = *m_services.directoryController;
    const auto states = directory.states();
    const bool enabled = std::any_of(states.begin(), states.end(),
                                     [](const LocalDirectoryState& state) { return state.enabled; });
    if (directory.sessions().isEmpty() && !enabled)
        return;
    m_sessions.mergeStartData(m_sessions.personalSessions());
}

} // namespace ferrolune

#include "app/store/CodexConnection.h"
#include "app/store/CodexLiveActivity.h"
#include "app/store/ContinuityRecords.h"
#include "app/store/ConversationFiles.h"
#include "app/store/FerroluneStore.h"
#include "app/store/IdleProjects.h"
#include "app/store/LocalAgentConnections.h"
#include "app/store/SessionSources.h"
#include "app/store/WorkBuddySource.h"
#include "core/demo/DemoFixtures.h"

#include <algorithm>

namespace ferrolune {

// Construction, in its fixed order. The services of later subsystems arrive built in the
// bundle; the store only wires, loads and starts them. Nothing is activated here: the shell's
// first configureObservation does that.
void FerroluneStore::construct()
{
    StoreContext& context = *m_context;
    StoreServices& services = context.services;

    m_workBuddy->configureReaders();
    m_codex->openServices();

    m_continuity->openFiles();
    m_files->openFiles();
    m_idle->openBook();

    const Instant now = context.now();
    m_sessions->setSessions(DemoFixtures::sessions(now));
    m_sessions->setUsage(DemoFixtures::usage(now));
    m_continuity->setRecords(DemoFixtures::records(now));

    // The token history reports before any file is loaded.
    connect(services.codexUsageHistoryController.get(), &CodexUsageHistoryControllerInterface::changed,
            m_sessions.get(), &SessionSources::rebuildUsage);

    m_continuity->loadWorkspace();
    m_files->loadImported();

    // Whoever selects a session (an operation or a view), the desktop client follows it first.
    connect(m_sessions.get(), &SessionSources::selectedSessionIDChanged, m_codexLive.get(),
            [live = m_codexLive.get()] { live->updateCodexRuntimeSelection({}); });
    m_sessions->selectFirstSession();
    m_continuity->selectFirstRecord();

    wireChangeCallbacks();
    takeDirectoryData();

    services.directoryController->scan();
    m_localAgents->restoreLocalAgents();
    services.accountUsageController->setWorkBuddyEnabled(m_workBuddy->archive().enabled);
    services.accountUsageController->refreshAll();

    m_codex->loadCache();
}

void FerroluneStore::wireChangeCallbacks()
{
    const StoreServices& services = m_context->services;
    SessionSources* sources = m_sessions.get();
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

// Directory sessions, or a directory connection the user switched on, end demo mode at once.
void FerroluneStore::takeDirectoryData()
{
    const LocalDirectoryControllerInterface& directory = *m_context->services.directoryController;
    const auto states = directory.states();
    const bool enabled = std::any_of(states.begin(), states.end(),
                                     [](const LocalDirectoryState& state) { return state.enabled; });
    if (directory.sessions().isEmpty() && !enabled)
        return;
    m_sessions->setShowingDemoData(false);
    m_sessions->setSessions(m_sessions->personalSessions());
    m_sessions->setUsage({});
}

} // namespace ferrolune

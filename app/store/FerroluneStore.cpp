/*
 * Builds the store's parts over the one service bundle, hooks their requests up to the store, then
 * hands over to construct() for wiring and loading. Navigation requests arrive at showPage, which
 * resets what would cover or carry over to the new page before it changes the page itself. A toast
 * request arrives at notify, which sets the text and starts a countdown coroutine. The current
 * countdown is known by the token in m_toastTask: cancelling that token is how a newer message,
 * termination or destruction keeps an old countdown from clearing the text.
 */
#include "app/store/FerroluneStore.h"

#include "app/store/CodexConnection.h"
#include "app/store/CodexHistory.h"
#include "app/store/CodexLiveActivity.h"
#include "app/store/ContinuityRecords.h"
#include "app/store/ConversationFiles.h"
#include "app/store/IdleProjects.h"
#include "app/store/LocalAgentConnections.h"
#include "app/store/ObservationLifecycle.h"
#include "app/store/PanelFeed.h"
#include "app/store/Publish.h"
#include "app/store/SessionSources.h"
#include "app/store/SourceOpening.h"
#include "app/store/WorkBuddySource.h"

namespace ferrolune {

namespace {

// A part's toasts and page changes are carried out by the store.
template <typename Part> void carryOutRequests(FerroluneStore& store, Part& part)
{
    // Part must declare both signals with these names, since the template takes their addresses; a
    // part without one of them does not compile here.
    QObject::connect(&part, &Part::toastRequested, &store, &FerroluneStore::notify);
    QObject::connect(&part, &Part::pageRequested, &store, &FerroluneStore::showPage);
}

} // namespace

// The argument is moved into m_services first, so the later initializers must read m_services and
// never the emptied parameter. The services dereferenced here must be non-null. Several parts are
// handed references to members built after them, for example m_sessions takes m_codex and m_files,
// and m_idle takes m_opening; a part's constructor may keep such a reference but not use it.
FerroluneStore::FerroluneStore(StoreServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services)),
      m_sessions({.observation = m_observationState,
                  .codex = m_codex,
                  .codexLive = m_codexLive,
                  .workBuddy = m_workBuddy,
                  .files = m_files,
                  .accountUsageController = *m_services.accountUsageController,
                  .codexUsageHistoryController = *m_services.codexUsageHistoryController,
                  .directoryController = *m_services.directoryController,
                  .officialHookController = *m_services.officialHookController,
                  .openCodeServerController = *m_services.openCodeServerController,
                  .deepSeekHarnessServiceController = *m_services.deepSeekHarnessServiceController},
                 *m_services.clock),
      m_observation({.state = m_observationState,
                     .sessions = m_sessions,
                     .codex = m_codex,
                     .codexHistory = m_codexHistory,
                     .codexLive = m_codexLive,
                     .workBuddy = m_workBuddy,
                     .files = m_files,
                     .clock = *m_services.clock,
                     .settings = m_services.settings,
                     .accountUsageController = *m_services.accountUsageController,
                     .codexUsageHistoryController = *m_services.codexUsageHistoryController,
                     .directoryController = *m_services.directoryController,
                     .officialHookController = *m_services.officialHookController,
                     .openCodeServerController = *m_services.openCodeServerController,
                     .deepSeekHarnessServiceController = *m_services.deepSeekHarnessServiceController}),
      m_codex({.observation = m_observationState,
               .clock = *m_services.clock,
               .codexUsageHistoryController = *m_services.codexUsageHistoryController,
               .codexCacheIO = m_services.codexCacheIO,
               .codexExecutable = m_services.codexExecutable,
               .environment = m_services.environment,
               .dataDirectory = m_services.dataDirectory}),
      m_codexHistory({.observation = m_observationState,
                      .codex = m_codex,
                      .codexExecutable = m_services.codexExecutable}),
      m_codexLive({.observation = m_observationState,
                   .codex = m_codex,
                   .clock = *m_services.clock,
                   .codexExecutable = m_services.codexExecutable,
                   .environment = m_services.environment,
                   .codexActivityFactory = m_services.codexActivityFactory,
                   .codexResourceFactory = m_services.codexResourceFactory}),
      m_localAgents({.sessions = m_sessions,
                     .observation = m_observationState,
                     .codex = m_codex,
                     .workBuddy = m_workBuddy,
                     .clock = *m_services.clock,
                     .clipboard = *m_services.clipboard,
                     .accountUsageController = *m_services.accountUsageController,
                     .directoryController = *m_services.directoryController,
                     .officialHookController = *m_services.officialHookController,
                     .openCodeServerController = *m_services.openCodeServerController,
                     .deepSeekHarnessServiceController = *m_services.deepSeekHarnessServiceController,
                     .codexExecutable = m_services.codexExecutable}),
      m_workBuddy({.observation = m_observationState,
                   .clock = *m_services.clock,
                   .workBuddyReader = m_services.workBuddyReader,
                   .workBuddyActivityReader = m_services.workBuddyActivityReader,
                   .workBuddyApplicationLaunch = m_services.workBuddyApplicationLaunch,
                   .dataDirectory = m_services.dataDirectory}),
      m_panel({.sessions = m_sessions,
               .observation = m_observationState,
               .localAgents = m_localAgents,
               .clock = *m_services.clock,
               .officialHookController = *m_services.officialHookController,
               .openCodeServerController = *m_services.openCodeServerController,
               .deepSeekHarnessServiceController = *m_services.deepSeekHarnessServiceController}),
      m_continuity({.sessions = m_sessions,
                    .observation = m_observationState,
                    .codexHistory = m_codexHistory,
                    .clock = *m_services.clock,
                    .reminderInbox = m_services.reminderInbox,
                    .dataDirectory = m_services.dataDirectory}),
      m_idle({.sessions = m_sessions,
              .continuity = m_continuity,
              .opening = m_opening,
              .clock = *m_services.clock,
              .urlOpener = *m_services.urlOpener,
              .idleProjectDetector = *m_services.idleProjectDetector,
              .idleBook = m_services.idleBook,
              .dataDirectory = m_services.dataDirectory}),
      m_opening({.sessions = m_sessions,
                 .clipboard = *m_services.clipboard,
                 .urlOpener = *m_services.urlOpener,
                 .sourceOpeningService = m_services.sourceOpeningService}),
      m_files({.clock = *m_services.clock,
               .importedRepository = m_services.importedRepository,
               .fileConnection = m_services.fileConnection,
               .dataDirectory = m_services.dataDirectory})
{
    connect(&m_sessions, &SessionSources::derivedStateChanged, this, &FerroluneStore::derivedStateChanged);
    // Connected before construct() opens and loads the parts, so a toast or page requested during
    // loading already reaches the store.
    carryOutRequests(*this, m_continuity);
    carryOutRequests(*this, m_idle);
    carryOutRequests(*this, m_opening);
    carryOutRequests(*this, m_files);
    // Stops only the countdown: a toast on screen at that moment keeps its text.
    connect(&m_observation, &ObservationLifecycle::terminationStarted, this, &FerroluneStore::cancelToast);
    // Comes last because it calls into the parts, which may then call each other: all of them must
    // be built by now.
    construct();
}

// Every task and observer ends here; the collaborators go before the services they share.
FerroluneStore::~FerroluneStore()
{
    // The waiting coroutine shares ownership of the token, so dropping m_toastTask with the other
    // members would not cancel it.
    cancelToast();
}

// Changes the page alone: the usage tab, the utility page and the feature route stay as they are,
// unlike with showPage.
void FerroluneStore::setPage(WorkbenchPage page)
{
    publish(this, m_page, page, &FerroluneStore::pageChanged);
}

// An empty value means that no utility page is shown.
void FerroluneStore::setUtilityPage(std::optional<WorkbenchUtilityPage> page)
{
    publish(this, m_utilityPage, page, &FerroluneStore::utilityPageChanged);
}

void FerroluneStore::setUsageTab(UsageTab tab)
{
    publish(this, m_usageTab, tab, &FerroluneStore::usageTabChanged);
}

void FerroluneStore::showPage(WorkbenchPage page)
{
    // Compared before setPage overwrites m_page, otherwise the pages would always match. Asking
    // for the page already shown keeps the chosen tab; leaving it puts the tab back to quota.
    if (page != m_page)
        setUsageTab(UsageTab::quota);
    setUtilityPage(std::nullopt);
    m_services.settings->setFeatureRoute(std::nullopt);
    // Set last, so whoever reacts to pageChanged already reads the new tab and no utility page.
    setPage(page);
}

// Independent of navigation: showPage leaves this flag alone.
void FerroluneStore::setShowSettings(bool show)
{
    publish(this, m_showSettings, show, &FerroluneStore::showSettingsChanged);
}

void FerroluneStore::notify(const QString& message)
{
    // The old countdown must end before the new text is set. With one message at 0 s and another
    // at 2 s, the first countdown finds its token cancelled, and the second message stays until 5
    // s.
    cancelToast();
    m_toast = message;
    // Emitted even when the text equals the previous one, as a repeated message counts as a new
    // toast.
    Q_EMIT toastChanged();
    m_toastTask = std::make_shared<TaskCancellation>();
    clearToast(QPointer(this), m_toastTask);
}

void FerroluneStore::cancelToast()
{
    // Empty before the first toast and after an earlier cancel, so calling this repeatedly is
    // harmless.
    if (m_toastTask)
        m_toastTask->cancel();
    m_toastTask.reset();
}

// Static with a QPointer, because the coroutine can outlive the store: a member coroutine would
// resume on a dangling this.
QCoro::Task<void> FerroluneStore::clearToast(QPointer<FerroluneStore> self,
                                             std::shared_ptr<TaskCancellation> cancellation)
{
    // A QCoro task runs at once up to its first suspension, so self is still the calling store
    // here; after the wait it must be checked again.
    co_await (*self->m_services.clock).sleep(3, cancellation);
    // Both checks count: the store may be gone, or alive but already showing a newer message that
    // this countdown must not clear.
    if (cancellation->isCancelled() || !self)
        co_return;
    self->dismissToast();
}

void FerroluneStore::dismissToast()
{
    // Without a toast there is nothing to announce.
    if (!m_toast)
        return;
    // Emptied before the signal, so its receivers read no toast. m_toastTask keeps the used token
    // until the next cancelToast, when no countdown depends on it any more.
    m_toast.reset();
    Q_EMIT toastChanged();
}

} // namespace ferrolune

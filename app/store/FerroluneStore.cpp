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

FerroluneStore::FerroluneStore(StoreServices services, QObject* parent)
    : QObject(parent), m_context(std::make_unique<StoreContext>(std::move(services)))
{
    StoreContext& context = *m_context;
    context.store = this;
    m_sessions = std::make_unique<SessionSources>(context);
    m_observation = std::make_unique<ObservationLifecycle>(context);
    m_codex = std::make_unique<CodexConnection>(context);
    m_codexHistory = std::make_unique<CodexHistory>(context);
    m_codexLive = std::make_unique<CodexLiveActivity>(context);
    m_localAgents = std::make_unique<LocalAgentConnections>(context);
    m_workBuddy = std::make_unique<WorkBuddySource>(context);
    m_panel = std::make_unique<PanelFeed>(context);
    m_continuity = std::make_unique<ContinuityRecords>(context);
    m_idle = std::make_unique<IdleProjects>(context);
    m_opening = std::make_unique<SourceOpening>(context);
    m_files = std::make_unique<ConversationFiles>(context);
    context.sessions = m_sessions.get();
    context.observation = m_observation.get();
    context.codex = m_codex.get();
    context.codexHistory = m_codexHistory.get();
    context.codexLive = m_codexLive.get();
    context.localAgents = m_localAgents.get();
    context.workBuddy = m_workBuddy.get();
    context.panel = m_panel.get();
    context.continuity = m_continuity.get();
    context.idle = m_idle.get();
    context.opening = m_opening.get();
    context.files = m_files.get();
    connect(m_sessions.get(), &SessionSources::derivedStateChanged, this,
            &FerroluneStore::derivedStateChanged);
    construct();
}

// Every task and observer ends here; the collaborators go before the services they share.
FerroluneStore::~FerroluneStore()
{
    cancelToast();
}

void FerroluneStore::setPage(WorkbenchPage page)
{
    publish(this, m_page, page, &FerroluneStore::pageChanged);
}

void FerroluneStore::setUtilityPage(std::optional<WorkbenchUtilityPage> page)
{
    publish(this, m_utilityPage, page, &FerroluneStore::utilityPageChanged);
}

void FerroluneStore::showPage(WorkbenchPage page)
{
    setUtilityPage(std::nullopt);
    m_context->services.settings->setFeatureRoute(std::nullopt);
    setPage(page);
}

void FerroluneStore::setShowSettings(bool show)
{
    publish(this, m_showSettings, show, &FerroluneStore::showSettingsChanged);
}

void FerroluneStore::notify(const QString& message)
{
    cancelToast();
    m_toast = message;
    Q_EMIT toastChanged();
    m_toastTask = std::make_shared<TaskCancellation>();
    clearToast(QPointer(this), m_toastTask);
}

void FerroluneStore::cancelToast()
{
    if (m_toastTask)
        m_toastTask->cancel();
    m_toastTask.reset();
}

QCoro::Task<void> FerroluneStore::clearToast(QPointer<FerroluneStore> self,
                                             std::shared_ptr<TaskCancellation> cancellation)
{
    co_await self->m_context->clock().sleep(3, cancellation);
    if (cancellation->isCancelled() || !self)
        co_return;
    self->dismissToast();
}

void FerroluneStore::dismissToast()
{
    if (!m_toast)
        return;
    m_toast.reset();
    Q_EMIT toastChanged();
}

} // namespace ferrolune

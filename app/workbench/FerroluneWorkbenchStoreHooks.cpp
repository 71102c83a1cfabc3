// The official hook connections' part of the adapter: the cards' state and their intents.
#include "app/store/FerroluneStore.h"
#include "app/workbench/FerroluneWorkbenchStore.h"

namespace ferrolune {

namespace {

// Lends the controller without passing on ownership. It can be null, so the callers here check it
// first; m_store is a reference, which lets the const hooksState() use this too.
OfficialHookControllerInterface* hooksOf(FerroluneStore& store)
{
    return store.services().officialHookController.get();
}

// Nobody waits for the outcome: the controller publishes it.
QCoro::Task<void> runQuietly(QCoro::Task<void> task)
{
    // The task is a by-value parameter and so lives in this coroutine's frame until it finishes,
    // although the callers drop the task they get back. Work up to the first suspension runs
    // inside the caller's Publishing scope; later changes arrive through the signals followed
    // below.
    co_await std::move(task);
}

} // namespace

void FerroluneWorkbenchStore::followHooks()
{
    if (OfficialHookControllerInterface* hooks = hooksOf(m_store)) {
        const auto stale = [this] { markStale(); };
        connect(hooks, &OfficialHookControllerInterface::changed, this, stale);
        connect(hooks, &OfficialHookControllerInterface::presentationChanged, this, stale);
    }
}

WorkbenchHooksState FerroluneWorkbenchStore::hooksState() const
{
    WorkbenchHooksState state;
    const OfficialHookControllerInterface* hooks = hooksOf(m_store);
    // Without a controller the page gets the default state, with nothing enabled and no plan.
    if (!hooks)
        return state;
    // The two sets are filled independently: a provider with hooks on and quota off is in the
    // first one only.
    for (const AgentHookProvider provider : allCases<AgentHookProvider>()) {
        if (hooks->isEnabled(provider))
            state.enabled.insert(provider);
        if (hooks->isQuotaEnabled(provider))
            state.quotaEnabled.insert(provider);
    }
    state.busy = hooks->isBusy();
    state.error = hooks->error();
    state.lastBackupURL = hooks->lastBackupURL();
    state.quotaSamples = hooks->quotaSamples();
    state.selectedQuotaID = hooks->selectedQuotaID();
    // The plan's texts are std::string and are read as UTF-8. When no plan is pending, the field
    // stays empty.
    if (const std::optional<AgentConfigPlan> plan = hooks->pendingPlan()) {
        QStringList warnings;
        for (const std::string& warning : plan->warnings)
            warnings.append(QString::fromStdString(warning));
        state.pendingPlan = WorkbenchHookPlan{
            .id = QString::fromStdString(plan->id),
            .provider = plan->provider,
            .operation = plan->operation,
            .targetPath = QString::fromStdString(plan->targetPath),
            .preview = QString::fromStdString(plan->preview),
            .warnings = warnings,
            .hasChanges = plan->hasChanges,
            .requiresAction = plan->requiresAction,
        };
    }
    return state;
}

// The plan is not returned here. hooksState() picks it up from the controller's pendingPlan().
void FerroluneWorkbenchStore::previewHooks(AgentHookProvider provider, bool enableQuota, bool removing)
{
    const Publishing publishing(*this);
    if (OfficialHookControllerInterface* hooks = hooksOf(m_store))
        runQuietly(hooks->preview(provider, enableQuota, removing));
}

void FerroluneWorkbenchStore::cancelHookPreview()
{
    const Publishing publishing(*this);
    if (OfficialHookControllerInterface* hooks = hooksOf(m_store))
        hooks->cancelPreview();
}

// Takes no plan, because the controller itself holds the pending one. The consent is handed on
// without being judged here.
void FerroluneWorkbenchStore::applyHookPlan(bool backupConsent)
{
    const Publishing publishing(*this);
    if (OfficialHookControllerInterface* hooks = hooksOf(m_store))
        runQuietly(hooks->applyPending(backupConsent));
}

void FerroluneWorkbenchStore::pauseHooks(AgentHookProvider provider)
{
    const Publishing publishing(*this);
    // Pausing is done by the controller's disconnect() for this one provider.
    if (OfficialHookControllerInterface* hooks = hooksOf(m_store))
        runQuietly(hooks->disconnect(provider));
}

void FerroluneWorkbenchStore::selectQuota(const std::optional<QString>& id)
{
    const Publishing publishing(*this);
    if (OfficialHookControllerInterface* hooks = hooksOf(m_store))
        hooks->selectQuota(id);
}

void FerroluneWorkbenchStore::openHookBackupFolder()
{
    const Publishing publishing(*this);
    // state() rebuilds first when stale, so this is the latest backup. The value is copied because
    // a later rebuild may replace the state it came from.
    const std::optional<QUrl> backup = state().hooks.lastBackupURL;
    if (backup && m_store.services().urlOpener)
        m_store.services().urlOpener->open(backup->adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash));
}

} // namespace ferrolune

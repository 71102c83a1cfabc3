/*
 * Builds the hook cards' page state from the controller and turns the cards' intents into
 * controller calls. The controller may be absent: a build then leaves an empty page, and the
 * intents that need it do nothing. Previewing, applying and pausing start coroutines that are not
 * awaited here, so their results reach the page through a later build. Opening a backup folder
 * works from the state already built instead of asking the controller.
 */
#include "app/workbench/WorkbenchHooksPart.h"

#include "app/store/FerroluneStore.h"
#include "app/store/UrlOpenerInterface.h"

namespace ferrolune {

namespace {

// Nobody waits for the outcome: the controller publishes it.
QCoro::Task<void> runQuietly(QCoro::Task<void> task)
{
    // The task was moved into this coroutine's frame, which keeps it alive while it is suspended,
    // after the intent that started it has returned.
    co_await std::move(task);
}

} // namespace

// Returns a borrowed pointer that may be null, so callers check it before use; the services keep
// ownership.
OfficialHookControllerInterface* WorkbenchHooksPart::controller() const
{
    return store().services().officialHookController.get();
}

void WorkbenchHooksPart::build(WorkbenchState& built) const
{
    HookIntents::State& state = built.page<HookIntents>();
    // Clearing first drops errors, backups and a plan from an earlier build, because the code
    // below only adds what is present now.
    state = {};
    const OfficialHookControllerInterface* hooks = controller();
    if (!hooks)
        return;
    for (const AgentHookProvider provider : allCases<AgentHookProvider>()) {
        if (hooks->isEnabled(provider))
            state.enabled.insert(provider);
        if (hooks->isQuotaEnabled(provider))
            state.quotaEnabled.insert(provider);
        // A provider gets an entry only when it has a value, so a missing key means no error, and
        // likewise no backup below.
        if (std::optional<QString> error = hooks->error(provider))
            state.errors[provider] = *std::move(error);
        if (std::optional<QUrl> backup = hooks->lastBackupURL(provider))
            state.lastBackupURLs[provider] = *std::move(backup);
    }
    state.busy = hooks->isBusy();
    state.quotaSamples = hooks->quotaSamples();
    state.selectedQuotaID = hooks->selectedQuotaID();
    if (const std::optional<AgentConfigPlan> plan = hooks->pendingPlan()) {
        QStringList warnings;
        for (const std::string& warning : plan->warnings)
            warnings.append(QString::fromStdString(warning));
        state.pendingPlan = HookIntents::Plan{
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
}

void WorkbenchHooksPart::previewHooks(AgentHookProvider provider, bool enableQuota, bool removing)
{
    // The scope covers the call up to its return. The coroutine may still be suspended then and
    // finish outside the scope.
    const Publishing publishing(turn());
    if (OfficialHookControllerInterface* hooks = controller())
        runQuietly(hooks->preview(provider, enableQuota, removing));
}

void WorkbenchHooksPart::cancelHookPreview()
{
    const Publishing publishing(turn());
    if (OfficialHookControllerInterface* hooks = controller())
        hooks->cancelPreview();
}

void WorkbenchHooksPart::applyHookPlan(bool backupConsent)
{
    const Publishing publishing(turn());
    if (OfficialHookControllerInterface* hooks = controller())
        runQuietly(hooks->applyPending(backupConsent));
}

void WorkbenchHooksPart::pauseHooks(AgentHookProvider provider)
{
    const Publishing publishing(turn());
    if (OfficialHookControllerInterface* hooks = controller())
        runQuietly(hooks->disconnect(provider));
}

void WorkbenchHooksPart::selectQuota(const std::optional<QString>& id)
{
    const Publishing publishing(turn());
    if (OfficialHookControllerInterface* hooks = controller())
        hooks->selectQuota(id);
}

QCoro::Task<std::optional<QString>> WorkbenchHooksPart::openHookBackupFolder(AgentHookProvider provider)
{
    const auto& backups = turn().state().page<HookIntents>().lastBackupURLs;
    const auto backup = backups.find(provider);
    // Without a recorded backup the caller gets a task that carries no value, and no address is
    // opened.
    if (backup == backups.end())
        return UrlOpenerInterface::answered(std::nullopt);
    return openAddress(backup->second.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash));
}

} // namespace ferrolune

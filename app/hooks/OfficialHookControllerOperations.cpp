// The user's changes of a hook connection: preview, apply with consent, and pause.
#include "app/hooks/OfficialHookController.h"
#include "app/store/DetachedTask.h"
#include "core/hooks/AgentConfigError.h"
#include "hooksupport/AgentHookDirectory.h"
#include "hooksupport/AgentHookEventQueue.h"

#include <QPointer>

namespace ferrolune {

namespace {

using SafeFailure = OfficialHookReads::SafeFailure;

const char* const pauseQueued = "已暂停本次会话的事件读取，当前配置操作结束后会保存暂停设置。";

// Runs `work` off the main thread; every error it throws comes back as its fixed message.
template <typename T> std::function<T()> safely(std::function<T()> work)
{
    // The closure owns the work and calls it only when it is itself called, so errors are turned
    // into fixed messages on the thread that runs the work, before they cross back to the awaiting
    // coroutine.
    return [work = std::move(work)]() -> T {
        try {
            return work();
        } catch (...) {
            throw SafeFailure(OfficialHookReads::safeMessage(std::current_exception()));
        }
    };
}

// Either value is set and failure stays empty, or value is empty and failure holds the text to
// show. Callers branch on value alone.
template <typename T> struct Outcome
{
    std::optional<T> value;
    QString failure;
};

// Waits for the work and turns every failure into an Outcome, so the operations below need no try
// block around their co_await and always reach the code that clears the busy flag.
template <typename T> QCoro::Task<Outcome<T>> outcomeOf(std::function<T()> work)
{
    Outcome<T> outcome;
    try {
        std::function<T()> guarded = safely<T>(std::move(work));
        outcome.value = co_await awaitDetached<T>(std::move(guarded));
    } catch (const SafeFailure& failure) {
        // Errors of the work arrive here already reduced to a message; the handler below covers
        // whatever else is thrown while the work is wrapped or awaited.
        outcome.failure = QString::fromStdString(failure.message());
    } catch (...) {
        outcome.failure = QString::fromStdString(OfficialHookReads::safeMessage(std::current_exception()));
    }
    co_return outcome;
}

} // namespace

// Callers check m_isBusy first, because a second start would change the id under the running
// operation. Ids come from the same counter as the poll ids, so no number is used twice: with the
// counter at 7, applyPending gives the provider's polls 7 and its operation 8.
OfficialHookController::Generation OfficialHookController::beginOperation(AgentHookProvider provider)
{
    m_operationID = m_nextGeneration++;
    setBusy(true);
    setError(provider, std::nullopt);
    return m_operationID;
}

bool OfficialHookController::current(Generation operation)
{
    if (operation == m_operationID)
        return true;
    // The id moves only while no operation runs, so a result never finds it moved; were it to,
    // the flag must not stay set.
    Q_ASSERT(false);
    setBusy(false);
    return false;
}

// Sets the preview and its public plan together, since applyPending refuses to run unless both
// exist with the same id. The plan is copied out before the preview is moved away.
void OfficialHookController::setPendingPlan(std::optional<Preview> preview)
{
    std::optional<AgentConfigPlan> plan;
    if (preview)
        plan = preview->configuration;
    m_previewContext = std::move(preview);
    const auto id = [](const std::optional<AgentConfigPlan>& value) {
        return value ? std::optional(value->id) : std::nullopt;
    };
    // Plans are compared by id only: clearing an already empty plan emits nothing, while a newly
    // computed plan with another id does.
    const bool changedPlan = id(plan) != id(m_pendingPlan) || plan.has_value() != m_pendingPlan.has_value();
    m_pendingPlan = std::move(plan);
    if (changedPlan)
        Q_EMIT pendingPlanChanged();
}

// Computes a change and keeps it for applyPending or cancelPreview. The call is dropped while
// another operation runs or when the set-up is unusable. The old plan goes first, so a failed
// preview leaves an error and no plan.
QCoro::Task<void> OfficialHookController::preview(AgentHookProvider provider, bool enableQuota, bool removing)
{
    if (m_isBusy || !m_context)
        co_return;
    const Generation operation = beginOperation(provider);
    setPendingPlan(std::nullopt);
    // The controller may be destroyed during the co_await. The work therefore captures copies and
    // never this, and self is tested before any member is touched again.
    QPointer<OfficialHookController> self(this);
    // Named, not a temporary of the co_await expression, which GCC 12 may destroy twice.
    std::function<Preview()> work = [context = *m_context, environment = m_environment, provider, enableQuota,
                                     removing] {
        // A test home exists before anything is planned inside it.
        if (context.qa)
            AgentHookDirectory(context.home, true);
        OfficialHookReads::rejectManaged(context, provider, environment);
        std::optional<AgentHookInstallPlan> installer;
        if (!removing)
            installer = AgentHookInstaller().plan(context.app, context.root);
        // Quota reaches the planner for claude only; for another provider enableQuota = true still
        // gives false. A removal ignores the flag and carries no installer plan.
        AgentConfigPlan configuration =
            removing ? context.editor().removalPlan(provider)
                     : context.editor().plan(provider, enableQuota && provider == AgentHookProvider::claude,
                                             false);
        return Preview{context, std::move(configuration), std::move(installer)};
    };
    Outcome<Preview> outcome = co_await outcomeOf<Preview>(std::move(work));
    // The order matters: current() reads members, so it may run only once self is known to be
    // alive.
    if (!self || !current(operation))
        co_return;
    setBusy(false);
    if (outcome.value)
        setPendingPlan(std::move(outcome.value));
    else
        setError(provider, outcome.failure);
    co_await finishQueuedDisconnects();
}

void OfficialHookController::cancelPreview()
{
    if (m_isBusy)
        return;
    m_operationID = m_nextGeneration++;
    // The error the sheet showed is the plan's provider's; the other cards keep theirs.
    if (m_pendingPlan)
        setError(m_pendingPlan->provider, std::nullopt);
    setPendingPlan(std::nullopt);
}

QCoro::Task<void> OfficialHookController::applyPending(bool backupConsent)
{
    // Only the plan that is on show can be applied, hence the match of both ids.
    if (m_isBusy || !m_previewContext || !m_pendingPlan ||
        m_pendingPlan->id != m_previewContext->configuration.id)
        co_return;
    // Without consent nothing is started and the plan stays pending, so the user can agree and try
    // again.
    if (!backupConsent) {
        setError(m_pendingPlan->provider, QString::fromStdString(OfficialHookReads::safeMessage(
                                              AgentConfigError(AgentConfigErrorCase::consentRequired))));
        co_return;
    }
    // Copied now because the plan and its preview are cleared before the provider is last used.
    const AgentHookProvider provider = m_previewContext->configuration.provider;
    const bool enabling = m_previewContext->configuration.operation == AgentConfigOperation::enable;
    // A poll that started earlier must not put back state of the old connection.
    m_providerPollIDs[provider] = m_nextGeneration++;
    const Generation operation = beginOperation(provider);
    QPointer<OfficialHookController> self(this);
    std::function<OfficialHookReads::Applied()> work = [preview = *m_previewContext,
                                                        environment = m_environment, provider] {
        // Checked again, as the state may have changed since the preview was computed.
        OfficialHookReads::rejectManaged(preview.context, provider, environment);
        // The installer goes first: if it throws, the configuration is not edited.
        if (preview.installer)
            AgentHookInstaller().install(*preview.installer);
        const AgentConfigPlan& plan = preview.configuration;
        AgentConfigReceipt receipt = preview.context.editor().apply(plan, {plan.id, plan.provider, true});
        return OfficialHookReads::Applied{std::move(receipt),
                                          OfficialHookReads::registration(preview.context, provider)};
    };
    Outcome<OfficialHookReads::Applied> outcome =
        co_await outcomeOf<OfficialHookReads::Applied>(std::move(work));
    if (!self || !current(operation))
        co_return;
    setBusy(false);
    // A failed apply also drops the plan, so another attempt starts from a fresh preview.
    if (!outcome.value) {
        setError(provider, outcome.failure);
        setPendingPlan(std::nullopt);
        resetLive(provider);
    } else {
        setRegistration(provider, outcome.value->registration);
        // A pause requested while this ran wins over the enable. Its provider is in
        // m_queuedDisconnects, so the block stays and the pause is saved at the end of this
        // method.
        if (enabling && !m_queuedDisconnects.contains(provider)) {
            m_blockedProviders.erase(provider);
            m_pausePersistenceFailures.erase(provider);
        }
        // A receipt without a backup leaves the URL of the earlier one in place.
        if (const auto& backup = outcome.value->receipt.backupPath) {
            const QUrl url = QUrl::fromLocalFile(QString::fromStdString(*backup));
            if (lastBackupURL(provider) != url) {
                m_lastBackupURLs[provider] = url;
                Q_EMIT lastBackupURLChanged();
            }
        }
        setPendingPlan(std::nullopt);
        resetLive(provider);
        updatePolling();
    }
    Q_EMIT changed();
    co_await finishQueuedDisconnects();
}

// The pause works in memory first: the provider is blocked and its live state reset before
// anything is awaited. Saving it comes second and may wait or fail without lifting the block.
QCoro::Task<void> OfficialHookController::disconnect(AgentHookProvider provider)
{
    m_blockedProviders.insert(provider);
    resetLive(provider);
    if (!m_context)
        co_return;
    // Being a set, the queue holds a provider once, so pausing it twice during one operation leads
    // to one save.
    if (m_isBusy) {
        m_queuedDisconnects.insert(provider);
        setError(provider, QString::fromUtf8(pauseQueued));
        co_return;
    }
    const Generation operation = beginOperation(provider);
    setPendingPlan(std::nullopt);
    QPointer<OfficialHookController> self(this);
    std::function<Registration()> work = [context = *m_context, provider] {
        // The registration is read after the disabling, so the value handed back already reflects
        // it.
        AgentHookEventQueue(context.root).disable(provider);
        return OfficialHookReads::registration(context, provider);
    };
    Outcome<Registration> outcome = co_await outcomeOf<Registration>(std::move(work));
    if (!self || !current(operation))
        co_return;
    setBusy(false);
    if (outcome.value) {
        setRegistration(provider, *outcome.value);
        m_pausePersistenceFailures.erase(provider);
    } else {
        m_pausePersistenceFailures.insert(provider);
        setError(provider, QString::fromUtf8(pauseFailureMessage));
    }
    Q_EMIT changed();
    co_await finishQueuedDisconnects();
}

// Each operation calls this after clearing the busy flag; called earlier, it would return at once
// and leave the pauses waiting.
QCoro::Task<void> OfficialHookController::finishQueuedDisconnects()
{
    if (m_isBusy || m_queuedDisconnects.empty())
        co_return;
    // std::set keeps the providers in their declaration order.
    const std::set<AgentHookProvider> queued = std::exchange(m_queuedDisconnects, {});
    QPointer<OfficialHookController> self(this);
    for (const AgentHookProvider provider : queued) {
        if (!self)
            co_return;
        co_await disconnect(provider);
    }
}

} // namespace ferrolune

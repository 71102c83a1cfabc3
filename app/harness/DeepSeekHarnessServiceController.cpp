#include "app/harness/DeepSeekHarnessServiceController.h"

#include "app/harness/DeepSeekHarnessCompletion.h"
#include "app/store/TaskCancellation.h"
#include "core/harness/DeepSeekHarnessConnectionVaultError.h"
#include "core/harness/DeepSeekHarnessKeychainConnectionVault.h"
#include "core/harness/DeepSeekHarnessService.h"
#include "core/harness/DeepSeekHarnessURLSessionTransport.h"
#include "core/localization/LuneL.h"
#include "platform/BuildInfo.h"
#include "platform/SettingsFile.h"

#include <QSettings>
#include <cmath>
#include <variant>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using ErrorCase = DeepSeekHarnessServiceErrorCase;

QCoro::Task<void> awaitCompletion(std::shared_ptr<DeepSeekHarnessCompletion> completion)
{
    if (completion && !completion->isDone())
        co_await qCoro(completion.get(), &DeepSeekHarnessCompletion::finished);
}

template <typename T>
QCoro::Task<T> awaitResult(std::shared_ptr<std::optional<T>> result,
                           std::shared_ptr<DeepSeekHarnessCompletion> done)
{
    co_await awaitCompletion(done);
    co_return std::move(**result);
}

// Runs blocking keyring work on `pool`; the result comes back on the calling thread. Not a
// coroutine itself: GCC 12 may destroy a coroutine's by-value parameter made from a temporary
// twice, so the coroutine above only gets named copies.
template <typename T> QCoro::Task<T> onWorker(QThreadPool& pool, std::function<T()> work)
{
    auto result = std::make_shared<std::optional<T>>();
    auto done = std::make_shared<DeepSeekHarnessCompletion>();
    pool.start([work = std::move(work), result, done] {
        *result = work();
        QMetaObject::invokeMethod(
            done.get(), [done] { done->finish(); }, Qt::QueuedConnection);
    });
    return awaitResult<T>(result, done);
}

// Keeps the client alive until its connection is closed; nobody waits for it.
QCoro::Task<void> closeDetached(std::shared_ptr<DeepSeekHarnessServiceClient> client)
{
    co_await client->close();
}

std::optional<ErrorCase> serviceErrorOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DeepSeekHarnessServiceError& serviceError) {
        return serviceError.reason();
    } catch (...) {
        return std::nullopt;
    }
}

QString offlineMessage()
{
    return LuneL(u"DSH 暂时离线，正在自动重连；无需重新粘贴网址。"_s);
}

QString restoreMessage()
{
    return LuneL(u"暂时无法读取已保存的 DSH 连接。可点按恢复连接，无需重新粘贴。"_s);
}

} // namespace

DeepSeekHarnessServiceController::DeepSeekHarnessServiceController(
    MakeClient makeClient, StoreClock& clock, std::shared_ptr<const DeepSeekHarnessConnectionVault> vault,
    RestoreAllowed restoreAllowed, SetRestoreAllowed setRestoreAllowed, QObject* parent)
    : DeepSeekHarnessServiceControllerInterface(parent), m_makeClient(std::move(makeClient)), m_clock(clock),
      m_vault(std::move(vault)), m_restoreAllowed(std::move(restoreAllowed)),
      m_setRestoreAllowed(std::move(setRestoreAllowed))
{
    m_pool.setMaxThreadCount(2);
}

DeepSeekHarnessServiceController::~DeepSeekHarnessServiceController()
{
    if (m_task)
        m_task->cancel();
    if (m_delayTask)
        m_delayTask->cancel();
    if (m_client)
        closeDetached(m_client);
    m_pool.waitForDone();
}

std::unique_ptr<DeepSeekHarnessServiceController>
DeepSeekHarnessServiceController::forApplication(StoreClock& clock)
{
    QString identifier = BuildInfo::value(u"CFBundleIdentifier"_s).value_or(QVariant()).toString();
    if (identifier.isEmpty())
        identifier = u"org.ferrolune.development"_s;
    std::shared_ptr<const DeepSeekHarnessConnectionVault> vault;
    try {
        vault = std::make_shared<DeepSeekHarnessKeychainConnectionVault>(identifier);
    } catch (const DeepSeekHarnessConnectionVaultError&) {
    }
    return std::make_unique<DeepSeekHarnessServiceController>(
        [](const QString& launchURL) {
            return std::make_shared<DeepSeekHarnessService>(
                launchURL, std::make_unique<DeepSeekHarnessURLSessionTransport>());
        },
        clock, std::move(vault),
        [] { return SettingsFile::open()->value(QLatin1String(autoRestoreKey), false).toBool(); },
        [](bool allowed) {
            const std::unique_ptr<QSettings> settings = SettingsFile::open();
            settings->setValue(QLatin1String(autoRestoreKey), allowed);
            settings->sync();
            if (settings->status() != QSettings::NoError)
                throw DeepSeekHarnessConnectionVaultError(
                    DeepSeekHarnessConnectionVaultError::Case::unavailable);
        });
}

AccountBalanceSnapshot DeepSeekHarnessServiceController::snapshot(const DeepSeekHarnessBalance& balance)
{
    AccountBalanceSnapshot result;
    result.provider = AgentProvider::deepSeekHarness;
    for (const DeepSeekHarnessBalance::Wallet& wallet : balance.wallets)
        result.amounts.append({wallet.currency, wallet.amount});
    result.updatedAt = balance.readAt;
    return result;
}

int DeepSeekHarnessServiceController::delay(int consecutiveFailures, bool limited)
{
    if (limited)
        return 120;
    return 15 << std::min(consecutiveFailures, 3);
}

void DeepSeekHarnessServiceController::notifyChange()
{
    Q_EMIT stateChanged();
    Q_EMIT changed();
}

void DeepSeekHarnessServiceController::configure(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    ++m_generation;
    stopReading();
    if (!active) {
        m_connected = false;
        m_activityEvidence.reset();
        m_balance.reset();
        notifyChange();
        return;
    }
    if (!m_restoreAttempted && !m_enabled && m_vault && m_restoreAllowed()) {
        restoreSavedConnection(false);
        return;
    }
    start();
}

bool DeepSeekHarnessServiceController::connectLaunchURL(const QString& launchURL)
{
    std::shared_ptr<DeepSeekHarnessServiceClient> client;
    try {
        client = m_makeClient(launchURL);
    } catch (...) {
        m_error = LuneL(u"请输入 dsh 终端显示的本机启动网址，地址应为 http://127.0.0.1:端口/?token=…"_s);
        Q_EMIT stateChanged();
        return false;
    }
    resetConnection();
    ++m_credentialGeneration;
    m_credentialURL = launchURL;
    m_credentialSaved = false;
    m_credentialError.reset();
    m_restoreFailed = false;
    m_needsNewURL = false;
    m_saveAttempted = false;
    m_restoreAttempted = true;
    m_forgetNeedsRetry = false;
    m_client = std::move(client);
    m_enabled = true;
    Q_EMIT stateChanged();
    start();
    return true;
}

void DeepSeekHarnessServiceController::readBalance()
{
    if (!m_active || !m_enabled || !m_connected || m_balanceRefreshing)
        return;
    m_balanceRequested = true;
    m_balanceRefreshing = true;
    m_balanceError.reset();
    if (m_delayTask)
        m_delayTask->cancel();
    notifyChange();
}

void DeepSeekHarnessServiceController::resetConnection()
{
    ++m_generation;
    stopReading();
    m_client.reset();
    m_enabled = false;
    m_connected = false;
    m_statusReadLimited = false;
    m_error.reset();
    m_activityEvidence.reset();
    m_balance.reset();
    m_balanceError.reset();
    notifyChange();
}

void DeepSeekHarnessServiceController::stopReading()
{
    auto polling = std::exchange(m_taskDone, nullptr);
    if (auto task = std::exchange(m_task, nullptr))
        task->cancel();
    if (auto wait = std::exchange(m_delayTask, nullptr))
        wait->cancel();
    m_balanceRequested = false;
    m_balanceRefreshing = false;
    auto done = std::make_shared<DeepSeekHarnessCompletion>();
    auto previous = std::exchange(m_closingTask, done);
    closeChain(previous, m_client, polling, done);
}

QCoro::Task<void> DeepSeekHarnessServiceController::closeChain(
    std::shared_ptr<DeepSeekHarnessCompletion> previous, std::shared_ptr<DeepSeekHarnessServiceClient> client,
    std::shared_ptr<DeepSeekHarnessCompletion> polling, std::shared_ptr<DeepSeekHarnessCompletion> done)
{
    co_await awaitCompletion(previous);
    if (client)
        co_await client->close();
    co_await awaitCompletion(polling);
    done->finish();
}

void DeepSeekHarnessServiceController::start()
{
    if (!m_active || !m_enabled || m_needsNewURL || !m_client)
        return;
    m_task = std::make_shared<TaskCancellation>();
    m_taskDone = std::make_shared<DeepSeekHarnessCompletion>();
    poll(m_generation, m_closingTask, m_client, m_task, m_taskDone);
}

bool DeepSeekHarnessServiceController::passHolds(quint64 generation,
                                                 const TaskCancellation& cancellation) const
{
    return m_generation == generation && m_active && m_enabled && !cancellation.isCancelled();
}

QCoro::Task<void> DeepSeekHarnessServiceController::poll(quint64 generation,
                                                         std::shared_ptr<DeepSeekHarnessCompletion> closing,
                                                         std::shared_ptr<DeepSeekHarnessServiceClient> client,
                                                         std::shared_ptr<TaskCancellation> cancellation,
                                                         std::shared_ptr<DeepSeekHarnessCompletion> done)
{
    struct Finish
    {
        std::shared_ptr<DeepSeekHarnessCompletion> done;
        ~Finish() { done->finish(); }
    } finish{done};
    QPointer<DeepSeekHarnessServiceController> self(this);
    const auto holds = [&] { return self && self->passHolds(generation, *cancellation); };

    co_await awaitCompletion(closing);
    if (!self || cancellation->isCancelled() || m_generation != generation)
        co_return;
    int failures = 0;
    bool up = false;
    for (;;) {
        std::exception_ptr failure;
        bool authentication = false;
        bool failed = false;
        if (!up) {
            try {
                co_await client->connect();
            } catch (...) {
                failure = std::current_exception();
            }
            if (!holds())
                co_return;
            if (failure) {
                authentication = serviceErrorOf(failure) == ErrorCase::authenticationRequired;
                co_await client->close();
                failed = true;
            }
        }
        if (!failed) {
            QList<DeepSeekHarnessSessionState> states;
            try {
                states = co_await client->snapshot();
            } catch (...) {
                failure = std::current_exception();
            }
            if (!holds())
                co_return;
            const std::optional<ErrorCase> reason = failure ? serviceErrorOf(failure) : std::nullopt;
            if (failure &&
                (reason == ErrorCase::responseTooLarge || reason == ErrorCase::sessionListUnsupported)) {
                limit(*reason);
                failures = 0;
                up = true;
            } else if (failure) {
                co_await client->close();
                failed = true;
            } else {
                acceptSessionList(states);
                failures = 0;
                up = true;
            }
        }
        if (failed) {
            if (!holds())
                co_return;
            failPass(authentication);
            if (authentication)
                co_return;
            ++failures;
            up = false;
        } else if (m_balanceRequested) {
            m_balanceRequested = false;
            std::optional<DeepSeekHarnessBalance> balance;
            try {
                balance = co_await client->balance();
            } catch (...) {
                failure = std::current_exception();
            }
            if (!holds())
                co_return;
            if (balance) {
                m_balance = snapshot(*balance);
                m_balanceError.reset();
            } else {
                m_balance.reset();
                m_balanceError = LuneL(u"余额读取失败，请在 dsh 检查登录后重新读取。"_s);
                const std::optional<ErrorCase> reason = serviceErrorOf(failure);
                if (reason == ErrorCase::notConnected || reason == ErrorCase::connectionFailed ||
                    reason == ErrorCase::authenticationRequired) {
                    m_connected = false;
                    m_activityEvidence.reset();
                    m_statusReadLimited = false;
                    m_error = offlineMessage();
                    up = false;
                }
            }
            m_balanceRefreshing = false;
            notifyChange();
            failures = 0;
        }

        // The wait.
        if (!self || m_generation != generation || cancellation->isCancelled())
            co_return;
        if (!m_balanceRequested) {
            auto wait = std::make_shared<TaskCancellation>();
            m_delayTask = wait;
            co_await m_clock.sleep(delay(failures, m_statusReadLimited), wait);
            if (self && m_delayTask == wait)
                m_delayTask.reset();
        }
        if (cancellation->isCancelled() || !self)
            co_return;
        if (up && !holds())
            co_return;
    }
}

void DeepSeekHarnessServiceController::acceptSessionList(const QList<DeepSeekHarnessSessionState>& states)
{
    const Instant now = m_clock.now();
    DeepSeekHarnessActivityEvidence evidence(states, now);
    const auto& previous = m_activityEvidence;
    const bool stale = previous && !previous->isFresh(now);
    const bool same = previous && previous->runningIDs == evidence.runningIDs &&
                      previous->knownIDs == evidence.knownIDs && m_connected && !m_error;
    m_activityEvidence = std::move(evidence);
    if (!same || stale) {
        m_connected = true;
        m_statusReadLimited = false;
        m_error.reset();
        notifyChange();
    }
    if (!m_saveAttempted)
        rememberConnection(false);
}

void DeepSeekHarnessServiceController::limit(DeepSeekHarnessServiceErrorCase reason)
{
    const QString message = reason == ErrorCase::responseTooLarge
                                ? LuneL(u"DSH 会话列表超过实时状态的读取上限，将降低频率重试。"_s)
                                : LuneL(u"当前 DSH 服务不支持会话状态接口，将降低频率重试。"_s);
    std::optional<DeepSeekHarnessActivityEvidence> kept;
    if (m_activityEvidence && m_activityEvidence->isFresh(m_clock.now()))
        kept = m_activityEvidence;
    if (m_statusReadLimited && m_error == message && m_activityEvidence == kept)
        return;
    m_statusReadLimited = true;
    m_error = message;
    m_activityEvidence = std::move(kept);
    notifyChange();
}

void DeepSeekHarnessServiceController::failPass(bool authentication)
{
    const bool notify = m_connected || m_statusReadLimited || m_activityEvidence || !m_error;
    m_connected = false;
    m_statusReadLimited = false;
    m_activityEvidence.reset();
    m_balance.reset();
    m_balanceRequested = false;
    m_balanceRefreshing = false;
    m_needsNewURL = authentication;
    m_error =
        authentication ? LuneL(u"DSH 的授权网址已失效。粘贴新的启动网址即可更新连接。"_s) : offlineMessage();
    if (notify)
        notifyChange();
    else
        Q_EMIT stateChanged();
}

// Credentials.

void DeepSeekHarnessServiceController::enqueueCredentialOperation(CredentialOperation operation, QString url,
                                                                  LuneKeychainAccessMode mode)
{
    auto previous = m_credentialTask;
    m_credentialBusy = true;
    auto done = std::make_shared<DeepSeekHarnessCompletion>();
    m_credentialTask = done;
    ++m_credentialOperations;
    Q_EMIT stateChanged();
    const quint64 generation = m_credentialGeneration;
    // Named arguments only: see onWorker.
    runCredentialOperation(previous, operation, generation, url, mode, done);
}

QCoro::Task<void> DeepSeekHarnessServiceController::runCredentialOperation(
    std::shared_ptr<DeepSeekHarnessCompletion> previous, CredentialOperation operation, quint64 generation,
    QString url, LuneKeychainAccessMode mode, std::shared_ptr<DeepSeekHarnessCompletion> done)
{
    QPointer<DeepSeekHarnessServiceController> self(this);
    co_await awaitCompletion(previous);
    if (self) {
        switch (operation) {
        case CredentialOperation::remember:
            co_await remember(generation, url, mode);
            break;
        case CredentialOperation::restore:
            co_await restore(generation, mode);
            break;
        case CredentialOperation::forget:
            co_await forgetSaved(generation, mode);
            break;
        }
    }
    done->finish();
    if (!self)
        co_return;
    --m_credentialOperations;
    m_credentialBusy = m_credentialOperations > 0;
    Q_EMIT stateChanged();
    if (!m_credentialBusy && m_connected && !m_saveAttempted)
        rememberConnection(false);
}

void DeepSeekHarnessServiceController::rememberConnection(bool userInitiated)
{
    if (!m_connected || !m_credentialURL || !m_vault || m_credentialBusy)
        return;
    m_saveAttempted = true;
    m_credentialError.reset();
    enqueueCredentialOperation(CredentialOperation::remember, *m_credentialURL,
                               userInitiated ? LuneKeychainAccessMode::userInitiated
                                             : LuneKeychainAccessMode::silent);
}

QCoro::Task<void> DeepSeekHarnessServiceController::remember(quint64 generation, QString url,
                                                             LuneKeychainAccessMode mode)
{
    QPointer<DeepSeekHarnessServiceController> self(this);
    // A temporary inside co_await would be destroyed twice by GCC 12.
    auto pending = onWorker<bool>(m_pool, [vault = m_vault.get(), set = m_setRestoreAllowed, url, mode] {
        try {
            vault->save(url, mode);
            set(true);
            return true;
        } catch (...) {
            return false;
        }
    });
    const bool saved = co_await pending;
    if (!self || m_credentialGeneration != generation)
        co_return;
    m_credentialSaved = saved;
    if (saved)
        m_forgetUncommitted = false;
    else
        m_credentialError = LuneL(u"本次连接可用，但尚未记住。点按“记住此连接”后，重开即可自动恢复。"_s);
    Q_EMIT stateChanged();
}

void DeepSeekHarnessServiceController::restoreSavedConnection(bool userInitiated)
{
    if (!m_vault || m_credentialBusy)
        return;
    m_restoreAttempted = true;
    m_restoreFailed = false;
    m_credentialError.reset();
    enqueueCredentialOperation(CredentialOperation::restore, {},
                               userInitiated ? LuneKeychainAccessMode::userInitiated
                                             : LuneKeychainAccessMode::silent);
}

QCoro::Task<void> DeepSeekHarnessServiceController::restore(quint64 generation, LuneKeychainAccessMode mode)
{
    QPointer<DeepSeekHarnessServiceController> self(this);
    // Nothing saved, a URL, or a failure.
    using Loaded = std::variant<std::monostate, QString, bool>;
    // A temporary inside co_await would be destroyed twice by GCC 12.
    auto pending = onWorker<Loaded>(m_pool, [vault = m_vault.get(), mode]() -> Loaded {
        try {
            const std::optional<QString> url = vault->load(mode);
            return url ? Loaded(*url) : Loaded();
        } catch (...) {
            return Loaded(false);
        }
    });
    const Loaded loaded = co_await pending;
    if (!self || m_credentialGeneration != generation)
        co_return;
    std::shared_ptr<DeepSeekHarnessServiceClient> client;
    if (const QString* url = std::get_if<QString>(&loaded)) {
        try {
            client = m_makeClient(*url);
        } catch (...) {
        }
        if (client) {
            resetConnection();
            m_credentialURL = *url;
            m_credentialSaved = true;
            m_saveAttempted = true;
            m_needsNewURL = false;
            m_enabled = true;
            m_client = std::move(client);
            Q_EMIT stateChanged();
            start();
            co_return;
        }
    } else if (std::holds_alternative<std::monostate>(loaded)) {
        m_credentialSaved = false;
        Q_EMIT stateChanged();
        co_return;
    }
    m_restoreFailed = true;
    m_credentialError = restoreMessage();
    Q_EMIT stateChanged();
}

void DeepSeekHarnessServiceController::disconnect(bool userInitiated)
{
    resetConnection();
    ++m_credentialGeneration;
    m_credentialURL.reset();
    m_restoreAttempted = true;
    m_credentialSaved = false;
    m_needsNewURL = false;
    m_restoreFailed = false;
    m_credentialError.reset();
    m_forgetNeedsRetry = false;
    Q_EMIT stateChanged();
    if (!m_vault)
        return;
    enqueueCredentialOperation(CredentialOperation::forget, {},
                               userInitiated ? LuneKeychainAccessMode::userInitiated
                                             : LuneKeychainAccessMode::silent);
}

QCoro::Task<void> DeepSeekHarnessServiceController::forgetSaved(quint64 generation,
                                                                LuneKeychainAccessMode mode)
{
    QPointer<DeepSeekHarnessServiceController> self(this);
    using Outcome = std::pair<bool, bool>; // flag cleared, item deleted
    // A temporary inside co_await would be destroyed twice by GCC 12.
    auto pending = onWorker<Outcome>(m_pool, [vault = m_vault.get(), set = m_setRestoreAllowed, mode] {
        Outcome result{true, true};
        try {
            set(false);
        } catch (...) {
            result.first = false;
        }
        try {
            vault->clear(mode);
        } catch (...) {
            result.second = false;
        }
        return result;
    });
    const Outcome outcome = co_await pending;
    if (!self || m_credentialGeneration != generation)
        co_return;
    m_forgetUncommitted = !outcome.first && !outcome.second;
    m_forgetNeedsRetry = !outcome.second;
    if (!outcome.second)
        m_credentialError = LuneL(u"连接已停止，但保存的授权未能删除。请重试忘记连接。"_s);
    else
        m_credentialError.reset();
    Q_EMIT stateChanged();
}

QCoro::Task<bool> DeepSeekHarnessServiceController::finishCredentialChanges(double timeout)
{
    QPointer<DeepSeekHarnessServiceController> self(this);
    const double start = m_clock.uptime();
    const double limit = std::isfinite(timeout) ? std::max(0.0, timeout) : 5.0;
    while (m_credentialBusy) {
        if (m_clock.uptime() >= start + limit) {
            m_credentialError = LuneL(u"连接设置仍在保存，请稍后再退出。"_s);
            Q_EMIT stateChanged();
            co_return false;
        }
        const bool slept = co_await m_clock.sleep(0.02, std::make_shared<TaskCancellation>());
        if (!self || !slept)
            co_return false;
    }
    if (m_forgetUncommitted) {
        m_credentialError = LuneL(u"连接的忘记操作尚未保存，请重试后再退出。"_s);
        Q_EMIT stateChanged();
        co_return false;
    }
    co_return true;
}

} // namespace ferrolune

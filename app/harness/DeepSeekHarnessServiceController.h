#pragma once

#include "app/store/DeepSeekHarnessServiceControllerInterface.h"
#include "app/store/StoreClock.h"
#include "core/harness/DeepSeekHarnessConnectionVault.h"
#include "core/harness/DeepSeekHarnessServiceClient.h"
#include "core/harness/DeepSeekHarnessServiceError.h"

#include <QPointer>
#include <QThreadPool>
#include <functional>
#include <memory>

namespace ferrolune {

class DeepSeekHarnessCompletion;
class TaskCancellation;

// Owns the connection to the local dsh web service: polls its session list every 15 s for
// live evidence, reads the balance on request, backs off after failures, and keeps the
// working launch URL in the keyring so that it is restored at the next start.
class DeepSeekHarnessServiceController final : public DeepSeekHarnessServiceControllerInterface
{
    Q_OBJECT

public:
    using MakeClient = std::function<std::shared_ptr<DeepSeekHarnessServiceClient>(const QString&)>;
    using RestoreAllowed = std::function<bool()>;
    // Throws when the flag could not be stored.
    using SetRestoreAllowed = std::function<void(bool)>;

    DeepSeekHarnessServiceController(MakeClient makeClient, StoreClock& clock,
                                     std::shared_ptr<const DeepSeekHarnessConnectionVault> vault,
                                     RestoreAllowed restoreAllowed, SetRestoreAllowed setRestoreAllowed,
                                     QObject* parent = nullptr);
    ~DeepSeekHarnessServiceController() override;
    Q_DISABLE_COPY_MOVE(DeepSeekHarnessServiceController)

    // The production wiring: the real service, the keyring vault and the settings flag.
    static std::unique_ptr<DeepSeekHarnessServiceController> forApplication(StoreClock& clock);
    static constexpr const char* autoRestoreKey = "dsh.connection.autoRestore.v1";

    void configure(bool active) override;
    void disconnect(bool userInitiated) override;
    QCoro::Task<bool> finishCredentialChanges(double timeout) override;
    bool connectLaunchURL(const QString& launchURL) override;
    void readBalance() override;
    void restoreSavedConnection(bool userInitiated) override;
    void rememberConnection(bool userInitiated) override;

    bool enabled() const override { return m_enabled; }
    bool connected() const override { return m_connected; }
    bool statusReadLimited() const override { return m_statusReadLimited; }
    bool needsNewURL() const override { return m_needsNewURL; }
    std::optional<QString> error() const override { return m_error; }
    bool balanceRefreshing() const override { return m_balanceRefreshing; }
    std::optional<QString> balanceError() const override { return m_balanceError; }
    std::optional<AccountBalanceSnapshot> balance() const override { return m_balance; }
    std::optional<DeepSeekHarnessActivityEvidence> activityEvidence() const override
    {
        return m_activityEvidence;
    }
    bool credentialSaved() const override { return m_credentialSaved; }
    bool credentialBusy() const override { return m_credentialBusy; }
    std::optional<QString> credentialError() const override { return m_credentialError; }
    bool restoreFailed() const override { return m_restoreFailed; }
    bool forgetNeedsRetry() const override { return m_forgetNeedsRetry; }

    static AccountBalanceSnapshot snapshot(const DeepSeekHarnessBalance& balance);
    // 15 s after success, doubling per failure up to 120 s; 120 s while limited.
    static int delay(int consecutiveFailures, bool limited);

private:
    enum class Step
    {
        connect,
        snapshot,
    };
    void notifyChange();
    void resetConnection();
    void stopReading();
    void start();
    QCoro::Task<void> poll(quint64 generation, std::shared_ptr<DeepSeekHarnessCompletion> closing,
                           std::shared_ptr<DeepSeekHarnessServiceClient> client,
                           std::shared_ptr<TaskCancellation> cancellation,
                           std::shared_ptr<DeepSeekHarnessCompletion> done);
    QCoro::Task<void> closeChain(std::shared_ptr<DeepSeekHarnessCompletion> previous,
                                 std::shared_ptr<DeepSeekHarnessServiceClient> client,
                                 std::shared_ptr<DeepSeekHarnessCompletion> polling,
                                 std::shared_ptr<DeepSeekHarnessCompletion> done);
    bool passHolds(quint64 generation, const TaskCancellation& cancellation) const;
    // Returns false when the pass failed; sets `up` to whether the connection stays open.
    void acceptSessionList(const QList<DeepSeekHarnessSessionState>& states);
    void limit(DeepSeekHarnessServiceErrorCase reason);
    void failPass(bool authentication);

    // The credential queue: one keyring operation at a time, in call order.
    enum class CredentialOperation
    {
        remember,
        restore,
        forget,
    };
    void enqueueCredentialOperation(CredentialOperation operation, QString url, LuneKeychainAccessMode mode);
    QCoro::Task<void> runCredentialOperation(std::shared_ptr<DeepSeekHarnessCompletion> previous,
                                             CredentialOperation operation, quint64 generation, QString url,
                                             LuneKeychainAccessMode mode,
                                             std::shared_ptr<DeepSeekHarnessCompletion> done);
    QCoro::Task<void> remember(quint64 generation, QString url, LuneKeychainAccessMode mode);
    QCoro::Task<void> restore(quint64 generation, LuneKeychainAccessMode mode);
    QCoro::Task<void> forgetSaved(quint64 generation, LuneKeychainAccessMode mode);

    MakeClient m_makeClient;
    StoreClock& m_clock;
    std::shared_ptr<const DeepSeekHarnessConnectionVault> m_vault;
    RestoreAllowed m_restoreAllowed;
    SetRestoreAllowed m_setRestoreAllowed;
    QThreadPool m_pool;

    bool m_enabled = false;
    std::optional<QString> m_error;
    bool m_connected = false;
    bool m_statusReadLimited = false;
    bool m_balanceRefreshing = false;
    std::optional<QString> m_balanceError;
    bool m_credentialSaved = false;
    bool m_credentialBusy = false;
    std::optional<QString> m_credentialError;
    bool m_restoreFailed = false;
    bool m_needsNewURL = false;
    bool m_forgetNeedsRetry = false;

    std::optional<AccountBalanceSnapshot> m_balance;
    std::optional<DeepSeekHarnessActivityEvidence> m_activityEvidence;
    std::shared_ptr<DeepSeekHarnessServiceClient> m_client;
    bool m_active = false;
    quint64 m_generation = 1;
    std::shared_ptr<TaskCancellation> m_task;
    std::shared_ptr<DeepSeekHarnessCompletion> m_taskDone;
    std::shared_ptr<DeepSeekHarnessCompletion> m_closingTask;
    std::shared_ptr<TaskCancellation> m_delayTask;
    bool m_balanceRequested = false;

    std::optional<QString> m_credentialURL;
    quint64 m_credentialGeneration = 1;
    std::shared_ptr<DeepSeekHarnessCompletion> m_credentialTask;
    bool m_restoreAttempted = false;
    bool m_saveAttempted = false;
    bool m_forgetUncommitted = false;
    int m_credentialOperations = 0;
};

} // namespace ferrolune

#pragma once

#include "core/harness/DeepSeekHarnessActivityEvidence.h"
#include "core/model/AccountBalanceSnapshot.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

namespace ferrolune {

// The dsh service controller as the store drives and reads it.
class DeepSeekHarnessServiceControllerInterface : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~DeepSeekHarnessServiceControllerInterface() override = default;
    Q_DISABLE_COPY_MOVE(DeepSeekHarnessServiceControllerInterface)

    // Nothing when unchanged.
    virtual void configure(bool active) = 0;
    virtual void disconnect(bool userInitiated) = 0;
    // Waits up to `timeout` seconds (5 when not finite) for credential changes to settle;
    // false with credentialError set when they did not.
    virtual QCoro::Task<bool> finishCredentialChanges(double timeout) = 0;
    [[nodiscard]] virtual std::optional<QString> credentialError() const = 0;
    // Reads the account balance once; balanceRefreshing holds while the read runs.
    virtual void readBalance() = 0;
    // Connects to a pasted launch URL and saves it once it works; false when it was refused.
    virtual bool connectLaunchURL(const QString& launchURL) = 0;
    virtual void restoreSavedConnection(bool userInitiated) = 0;
    virtual void rememberConnection(bool userInitiated) = 0;
    [[nodiscard]] virtual bool enabled() const = 0;
    // The service answered the last session-list read.
    [[nodiscard]] virtual bool connected() const = 0;
    [[nodiscard]] virtual bool statusReadLimited() const = 0;
    [[nodiscard]] virtual std::optional<QString> error() const = 0;
    [[nodiscard]] virtual std::optional<QString> balanceError() const = 0;
    [[nodiscard]] virtual bool balanceRefreshing() const = 0;
    [[nodiscard]] virtual std::optional<AccountBalanceSnapshot> balance() const = 0;
    [[nodiscard]] virtual std::optional<DeepSeekHarnessActivityEvidence> activityEvidence() const = 0;
    [[nodiscard]] virtual bool needsNewURL() const = 0;
    [[nodiscard]] virtual bool credentialSaved() const = 0;
    [[nodiscard]] virtual bool credentialBusy() const = 0;
    [[nodiscard]] virtual bool restoreFailed() const = 0;
    [[nodiscard]] virtual bool forgetNeedsRetry() const = 0;

Q_SIGNALS:
    // What the sessions merge reads changed.
    void changed();
    // Anything above changed, the credential's state included.
    void stateChanged();
};

} // namespace ferrolune

#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace ferrolune {

// The dsh connection's saved launch URL and its keyring credential, as the connection form drives
// and reads them.
class DeepSeekHarnessCredentialsInterface
{
public:
    DeepSeekHarnessCredentialsInterface() = default;
    virtual ~DeepSeekHarnessCredentialsInterface() = default;
    DeepSeekHarnessCredentialsInterface(const DeepSeekHarnessCredentialsInterface&) = delete;
    DeepSeekHarnessCredentialsInterface& operator=(const DeepSeekHarnessCredentialsInterface&) = delete;

    // Waits up to `timeout` seconds (5 when not finite) for credential changes to settle;
    // false with credentialError set when they did not.
    virtual QCoro::Task<bool> finishCredentialChanges(double timeout) = 0;
    [[nodiscard]] virtual std::optional<QString> credentialError() const = 0;
    // Connects to a pasted launch URL and saves it once it works; false when it was refused.
    virtual bool connectLaunchURL(const QString& launchURL) = 0;
    virtual void restoreSavedConnection(bool userInitiated) = 0;
    virtual void rememberConnection(bool userInitiated) = 0;
    [[nodiscard]] virtual bool needsNewURL() const = 0;
    [[nodiscard]] virtual bool credentialSaved() const = 0;
    [[nodiscard]] virtual bool credentialBusy() const = 0;
    [[nodiscard]] virtual bool restoreFailed() const = 0;
    [[nodiscard]] virtual bool forgetNeedsRetry() const = 0;
};

} // namespace ferrolune

#pragma once

#include "app/store/DeepSeekHarnessServiceControllerInterface.h"

#include <QCoroTimer>
#include <QStringList>
#include <chrono>

namespace ferrolune {

// Records the dsh switch and answers the quit wait as the test says.
class FakeDeepSeekHarnessController final : public DeepSeekHarnessServiceControllerInterface
{
public:
    void configure(bool active) override { configured.append(active); }
    void disconnect(bool userInitiated) override { disconnected.append(userInitiated); }
    QCoro::Task<bool> finishCredentialChanges(double timeout) override
    {
        finishTimeouts.append(timeout);
        if (finishDelay.count() > 0)
            co_await QCoro::sleepFor(finishDelay);
        if (!finishes)
            currentCredentialError = credentialErrorOnFailure;
        co_return finishes;
    }
    std::optional<QString> credentialError() const override { return currentCredentialError; }
    void readBalance() override { ++balanceReads; }
    bool connectLaunchURL(const QString& launchURL) override
    {
        launchURLs.append(launchURL);
        return true;
    }
    void restoreSavedConnection(bool) override {}
    void rememberConnection(bool) override {}
    bool enabled() const override { return isEnabled; }
    bool connected() const override { return isConnected; }
    bool statusReadLimited() const override { return false; }
    std::optional<QString> error() const override { return std::nullopt; }
    std::optional<QString> balanceError() const override { return std::nullopt; }
    bool balanceRefreshing() const override { return false; }
    std::optional<AccountBalanceSnapshot> balance() const override { return std::nullopt; }
    std::optional<DeepSeekHarnessActivityEvidence> activityEvidence() const override { return evidence; }
    bool needsNewURL() const override { return false; }
    bool credentialSaved() const override { return false; }
    bool credentialBusy() const override { return false; }
    bool restoreFailed() const override { return false; }
    bool forgetNeedsRetry() const override { return false; }

    QList<bool> configured;
    QList<bool> disconnected;
    QList<double> finishTimeouts;
    bool finishes = true;
    // How long the wait takes before it answers.
    std::chrono::milliseconds finishDelay{0};
    std::optional<QString> credentialErrorOnFailure;
    std::optional<QString> currentCredentialError;
    bool isEnabled = false;
    bool isConnected = false;
    std::optional<DeepSeekHarnessActivityEvidence> evidence;
    int balanceReads = 0;
    QStringList launchURLs;
};

} // namespace ferrolune

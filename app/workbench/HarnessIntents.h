#pragma once

#include "core/model/AccountBalanceSnapshot.h"

#include <QString>
#include <optional>

namespace ferrolune {

// What the dsh connection form asks of the store.
// Its State is what the same views read of the workbench state (WorkbenchState::page).
class HarnessIntents
{
public:
    // The dsh service connection as its form and the dsh card show it: the connection, the
    // balance read on request and the launch URL saved in the keyring.
    struct State
    {
        bool enabled = false;
        // The service answered the last session-list read.
        bool connected = false;
        bool statusReadLimited = false;
        // The saved launch URL stopped working; a new one must be pasted.
        bool needsNewURL = false;
        std::optional<QString> error;
        bool balanceRefreshing = false;
        std::optional<QString> balanceError;
        std::optional<AccountBalanceSnapshot> balance;
        bool credentialSaved = false;
        // A keyring operation runs.
        bool credentialBusy = false;
        std::optional<QString> credentialError;
        bool restoreFailed = false;
        bool forgetNeedsRetry = false;

        friend bool operator==(const State&, const State&) = default;
    };

    // Connects to a pasted launch URL and remembers it once it works; false when it was refused.
    virtual bool connectHarness(const QString& launchURL) = 0;
    // Reads the account balance once.
    virtual void readHarnessBalance() = 0;
    virtual void restoreHarnessConnection() = 0;
    virtual void rememberHarnessConnection() = 0;
    // Disconnects and deletes the saved launch URL; also the retry of a failed deletion.
    virtual void forgetHarnessConnection() = 0;

protected:
    ~HarnessIntents() = default;
};

} // namespace ferrolune

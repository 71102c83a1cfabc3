#pragma once

#include "core/model/AccountBalanceSnapshot.h"

#include <QString>
#include <optional>

namespace ferrolune {

// The dsh service connection as its form and the dsh card show it: the connection, the
// balance read on request and the launch URL saved in the keyring.
struct WorkbenchHarnessState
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

    friend bool operator==(const WorkbenchHarnessState&, const WorkbenchHarnessState&) = default;
};

} // namespace ferrolune

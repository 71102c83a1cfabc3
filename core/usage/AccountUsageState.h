#pragma once

#include "core/model/UsageSnapshot.h"
#include "core/usage/AccountUsageRecovery.h"
#include "hooksupport/Instant.h"

#include <QString>
#include <optional>

namespace ferrolune {

// The state of one account-quota connection, as the usage controller publishes it.
struct AccountUsageState
{
    bool enabled = false;
    bool refreshing = false;
    std::optional<Instant> lastReadAt;
    std::optional<QString> error;
    std::optional<UsageSnapshot> snapshot;
    std::optional<AccountUsageRecovery> recovery;

    friend bool operator==(const AccountUsageState&, const AccountUsageState&) = default;
};

} // namespace ferrolune

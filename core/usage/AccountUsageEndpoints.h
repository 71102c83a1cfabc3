#pragma once

#include "core/model/AgentProvider.h"

#include <QStringList>
#include <QUrl>
#include <optional>

namespace ferrolune {

// Where the vendors' quota services answer. An empty service means the provider's quota is
// not read at all.
struct AccountUsageEndpoints
{
    // Scheme, host and port of the WorkBuddy billing service.
    QUrl workBuddyService;
    // Scheme, host and port of the Kimi Code usage service.
    QUrl kimiCodeService;
    // The service domains a WorkBuddy credential may name.
    QStringList workBuddyDomains;

    // Whether the provider's quota service is configured: the one rule on what this build reads.
    bool reads(const AgentProvider& provider) const;

    // What the usage page, the connection details and the panel's card say of an agent whose
    // account quota this build does not read; nothing for one it reads or without such a quota.
    static std::optional<QString> unreadNotice(const AgentProvider& provider);

    // The values built into this binary ("FerroluneWorkBuddyUsageHost",
    // "FerroluneKimiCodeUsageHost", "FerroluneWorkBuddyDomains", comma-separated).
    static AccountUsageEndpoints configured();
};

} // namespace ferrolune

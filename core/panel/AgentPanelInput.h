#pragma once

#include "core/model/AccountBalanceSnapshot.h"
#include "core/sessions/workbuddy/LocalAgentConnection.h"

#include <QString>
#include <optional>

namespace ferrolune {

// What the store reports of one agent for its overview row in the top panel.
struct AgentPanelInput
{
    LocalAgentConnection connection;
    bool runtimeEnabled = false;
    bool runtimeIssue = false;
    bool runtimePaused = false;
    bool runtimeIdle = false;
    bool quotaSupported = false;
    bool quotaEnabled = false;
    std::optional<QString> quotaIssue;
    bool quotaRefreshing = false;
    bool quotaPaused = false;
    bool imported = false;
    std::optional<AccountBalanceSnapshot> balance;

    friend bool operator==(const AgentPanelInput&, const AgentPanelInput&) = default;
};

} // namespace ferrolune

#pragma once

#include "app/store/LuneFeature.h"
#include "app/workbench/ConnectionsIntents.h"

#include <QString>
#include <set>

namespace ferrolune {

// What an agent's source card and connection card decide from its connection. Pure.
class AgentCardPolicy
{
public:
    AgentCardPolicy() = delete;

    // A directory agent whose quota does not keep it live on its own.
    static bool directoryOnly(const AgentProvider& provider);
    // Source observation is paused for this agent by the features switched off.
    static bool observationPaused(const AgentProvider& provider, const std::set<LuneFeature>& enabled);
    // The status line of both cards.
    static QString status(const LocalAgentConnection& connection);
    // The source card's connect button; it refreshes an enabled agent and connects another.
    static QString sourceConnectTitle(const LocalAgentConnection& connection);
    // The connection card's connect button, never "retry"; an agent whose quota follows its
    // directory connects while that directory is off.
    static QString cardConnectTitle(const LocalAgentConnection& connection, bool directoryOff);
    // The connect button's name: `title`, the words it shows, with whose sessions it reads.
    static QString connectAccessibleName(const AgentProvider& provider, const QString& title);
    static QString enableAccessibleName(const AgentProvider& provider);
    static QString detailTitle(const AgentProvider& provider);
    // A connected card other than dsh's is outlined in mint.
    static bool mintBorder(const LocalAgentConnection& connection);
    static QString disconnectTitle(const AgentProvider& provider);
    // The open button of Codex, WorkBuddy and Kimi Code; empty for every other agent.
    static QString openTitle(const AgentProvider& provider);
};

} // namespace ferrolune

#pragma once

#include "core/model/AgentProvider.h"
#include "hooksupport/Instant.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace ferrolune {

// The state of Ferrolune's connection to one agent on this machine, as every view shows it.
struct LocalAgentConnection
{
    AgentProvider provider;
    bool isInstalled = false;
    bool isSupported = false;
    bool isEnabled = false;
    bool isConnected = false;
    bool isRefreshing = false;
    bool isPaused = false;
    int sessionCount = 0;
    std::optional<Instant> lastReadAt;
    std::optional<QString> error;
    QStringList capabilities;
    std::optional<QString> connectedDetail;

    LocalAgentConnection() = default;
    explicit LocalAgentConnection(AgentProvider agent) : provider(std::move(agent)) {}

    // The one-line status text in the interface language.
    QString statusLabel() const;

    friend bool operator==(const LocalAgentConnection&, const LocalAgentConnection&) = default;
};

} // namespace ferrolune

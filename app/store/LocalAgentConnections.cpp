#include "app/store/LocalAgentConnections.h"

namespace ferrolune {

LocalAgentConnections::LocalAgentConnections(StoreContext& context, QObject* parent)
    : QObject(parent), m_context(context)
{}

void LocalAgentConnections::setLocalConnection(const LocalAgentConnection& connection)
{
    const auto current = m_connections.constFind(connection.provider);
    if (current != m_connections.constEnd() && *current == connection)
        return;
    m_connections.insert(connection.provider, connection);
    Q_EMIT localConnectionsChanged();
}

void LocalAgentConnections::restoreLocalAgents() {}

LocalAgentConnection LocalAgentConnections::localConnection(const AgentProvider& provider,
                                                            bool inspectInstallation) const
{
    Q_UNUSED(inspectInstallation)
    return LocalAgentConnection(provider);
}

void LocalAgentConnections::markWorkBuddyStopped()
{
    LocalAgentConnection connection = localConnection(AgentProvider::workBuddy, true);
    connection.isConnected = false;
    connection.isRefreshing = false;
    setLocalConnection(connection);
}

} // namespace ferrolune

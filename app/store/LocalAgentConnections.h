#pragma once

#include "app/store/StoreContext.h"
#include "core/sessions/workbuddy/LocalAgentConnection.h"

#include <QHash>
#include <QObject>

namespace ferrolune {

// The connection card state of every local agent and the connection check.
class LocalAgentConnections final : public QObject
{
    Q_OBJECT

public:
    explicit LocalAgentConnections(StoreContext& context, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(LocalAgentConnections)

    const QHash<AgentProvider, LocalAgentConnection>& localConnections() const { return m_connections; }
    void setLocalConnection(const LocalAgentConnection& connection);

    // TODO(#23): loads local-agent-connections.json into the WorkBuddy archive.
    void restoreLocalAgents();
    // TODO(#23): the card state of one provider; the empty state until then.
    LocalAgentConnection localConnection(const AgentProvider& provider, bool inspectInstallation) const;
    // The WorkBuddy card after its reads were stopped.
    void markWorkBuddyStopped();

Q_SIGNALS:
    void localConnectionsChanged();

private:
    StoreContext& m_context;
    QHash<AgentProvider, LocalAgentConnection> m_connections;
};

} // namespace ferrolune

#pragma once

#include "app/store/AccountUsageControllerInterface.h"
#include "app/store/ClipboardInterface.h"
#include "app/store/DeepSeekHarnessServiceControllerInterface.h"
#include "app/store/LocalDirectoryControllerInterface.h"
#include "app/store/ObservationState.h"
#include "app/store/OfficialHookControllerInterface.h"
#include "app/store/OpenCodeServerControllerInterface.h"
#include "app/store/StoreClock.h"
#include "app/store/StoreServices.h"
#include "core/sessions/workbuddy/LocalAgentConnection.h"

#include <QHash>
#include <QObject>

namespace ferrolune {

class CodexConnection;
class SessionSources;
class WorkBuddySource;

// The connection card state of every local agent, the user's operations on one agent's
// connection and the copyable connection check.
class LocalAgentConnections final : public QObject
{
    Q_OBJECT

public:
    // The services and parts it calls; parts are only called after the store is built.
    struct Uses
    {
        SessionSources& sessions;
        const ObservationState& observation;
        CodexConnection& codex;
        WorkBuddySource& workBuddy;
        StoreClock& clock;
        ClipboardInterface& clipboard;
        AccountUsageControllerInterface& accountUsageController;
        LocalDirectoryControllerInterface& directoryController;
        OfficialHookControllerInterface& officialHookController;
        OpenCodeServerControllerInterface& openCodeServerController;
        DeepSeekHarnessServiceControllerInterface& deepSeekHarnessServiceController;
        decltype(StoreServices::codexExecutable) codexExecutable;
    };

    explicit LocalAgentConnections(Uses uses, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(LocalAgentConnections)

    // Only the WorkBuddy entry is kept here; the other agents' cards are composed on demand.
    const QHash<AgentProvider, LocalAgentConnection>& localConnections() const { return m_connections; }
    void setLocalConnection(const LocalAgentConnection& connection);

    // Loads local-agent-connections.json into the WorkBuddy archive; a file that cannot be
    // loaded blocks every write of it for the rest of the run.
    void restoreLocalAgents();
    // The card of one provider, composed from the sources the store owns. With
    // `inspectInstallation`, WorkBuddy and Kimi Code are also looked for beyond the scan.
    LocalAgentConnection localConnection(const AgentProvider& provider, bool inspectInstallation) const;
    // Puts the plain-text connection check on the clipboard: flags, counts and codes, no paths.
    void copyAgentConnectionCheck();
    QString agentConnectionCheck() const;

    void connectLocalAgent(const AgentProvider& provider);
    void refreshLocalAgent(const AgentProvider& provider);
    void disconnectLocalAgent(const AgentProvider& provider);

    // The WorkBuddy card after its reads were stopped.
    void markWorkBuddyStopped();
    // The WorkBuddy card follows its directory reads (WorkBuddySource's announcements).
    void showWorkBuddyReadStarted(bool force);
    void showWorkBuddyRead(bool changed, bool force);
    void showWorkBuddyReadFailed(const QString& message);

Q_SIGNALS:
    void localConnectionsChanged();

private:
    LocalAgentConnection codexConnection() const;
    LocalAgentConnection directoryConnection(const AgentProvider& provider, bool inspectInstallation) const;
    LocalAgentConnection storedConnection(const AgentProvider& provider, bool inspectInstallation) const;
    bool installationFound(const AgentProvider& provider) const;
    // Observation is suspended, or neither sessions nor usage are observed.
    bool observationOff() const;
    void connectWorkBuddy();
    void disconnectDirectoryAgent(const AgentProvider& provider);
    void disconnectWorkBuddy();

    Uses m_uses;
    QHash<AgentProvider, LocalAgentConnection> m_connections;
};

} // namespace ferrolune

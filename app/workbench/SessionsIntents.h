#pragma once

#include "core/model/AgentSession.h"

#include <QString>
#include <optional>

namespace ferrolune {

// What the sessions page, a session's detail and its conversation reader ask of the store.
class SessionsIntents
{
public:
    virtual void setSearch(const QString& search) = 0;
    virtual void setSessionFilter(const QString& filter) = 0;
    virtual void setSelectedSessionID(const std::optional<QString>& id) = 0;
    // Clears the feature route, then shows the connections page.
    virtual void showConnections() = 0;
    virtual void openSourceAgent(const AgentSession& session) = 0;
    virtual void copySourceTitle(const AgentSession& session) = 0;
    virtual void openRecord(const QString& recordID) = 0;
    virtual void saveForLater(const AgentSession& session) = 0;
    virtual void loadCodexHistory(const QString& sessionID) = 0;
    virtual void openPopout(const AgentSession& session) = 0;
    // A page shows the detail of `sessionID` until it unwatches it: the state carries its facts
    // meanwhile. Calls nest.
    virtual void watchSession(const QString& sessionID) = 0;
    virtual void unwatchSession(const QString& sessionID) = 0;

protected:
    ~SessionsIntents() = default;
};

} // namespace ferrolune

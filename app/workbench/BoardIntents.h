#pragma once

#include "app/store/LuneFeature.h"
#include "core/model/AgentSession.h"

#include <QString>
#include <optional>

namespace ferrolune {

// What the board and the pop-out chooser ask of the store.
class BoardIntents
{
public:
    virtual void openSession(const QString& sessionID) = 0;
    virtual void setFeatureRoute(std::optional<LuneFeature> feature) = 0;
    virtual void openSourceAgent(const AgentSession& session) = 0;
    virtual void openPopout(const AgentSession& session) = 0;

protected:
    ~BoardIntents() = default;
};

} // namespace ferrolune

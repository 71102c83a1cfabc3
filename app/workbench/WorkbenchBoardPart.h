#pragma once

#include "app/workbench/BoardIntents.h"
#include "app/workbench/WorkbenchPart.h"

namespace ferrolune {

// The board's part: it reads the sessions' part of the state and asks only what other pages ask.
class WorkbenchBoardPart final : public WorkbenchPart, public BoardIntents
{
public:
    using WorkbenchPart::WorkbenchPart;

    void build(WorkbenchState&) const override {}

    void openSession(const QString& sessionID) override { openSessionWithID(sessionID); }
    void setFeatureRoute(std::optional<LuneFeature> feature) override { routeToFeature(feature); }
    void openSourceAgent(const AgentSession& session) override { openSourceOf(session); }
    void openPopout(const AgentSession& session) override { openPopoutOf(session); }
};

} // namespace ferrolune

#pragma once

#include "app/store/OpenCodeServerControllerInterface.h"

namespace ferrolune {

// Records the OpenCode switch; its rows are set by the test.
class FakeOpenCodeServerController final : public OpenCodeServerControllerInterface
{
public:
    void configure(bool active) override { configured.append(active); }
    void disconnect() override { ++disconnects; }
    void connectTo(const QString&, OpenCodeServerProtocol, const QString&) override {}
    QList<AgentSession> sessionRows() const override { return rows; }
    bool enabled() const override { return false; }
    std::optional<QString> version() const override { return std::nullopt; }
    bool versionVerified() const override { return true; }
    std::optional<QString> error() const override { return std::nullopt; }
    std::optional<OpenCodeActivityEvidence> activityEvidence() const override { return std::nullopt; }

    QList<bool> configured;
    int disconnects = 0;
    QList<AgentSession> rows;
};

} // namespace ferrolune

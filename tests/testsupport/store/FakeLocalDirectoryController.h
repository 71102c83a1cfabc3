#pragma once

#include "app/store/LocalDirectoryControllerInterface.h"

#include <utility>

namespace ferrolune {

// Records what the store asks of the directory controller; states and sessions are set by the
// test, and publish() reports them.
class FakeLocalDirectoryController final : public LocalDirectoryControllerInterface
{
public:
    void configure(bool active) override { configured.append(active); }
    void refresh(const AgentProvider& provider, bool force) override { refreshed.append({provider, force}); }
    void setEnabled(bool enabled, const AgentProvider& provider) override
    {
        currentStates[provider].enabled = enabled;
    }
    void scan() override { ++scans; }
    bool scanning() const override { return currentlyScanning; }
    QHash<AgentProvider, LocalDirectoryState> states() const override { return currentStates; }
    QList<AgentSession> sessions() const override { return currentSessions; }
    QHash<AgentProvider, AgentInstallation> installations() const override { return currentInstallations; }
    QString diagnosticReport() const override { return QStringLiteral("Ferrolune connection check v1"); }

    void publish(QList<AgentSession> sessions)
    {
        currentSessions = std::move(sessions);
        Q_EMIT changed();
    }

    QList<bool> configured;
    QList<std::pair<AgentProvider, bool>> refreshed;
    int scans = 0;
    bool currentlyScanning = false;
    QHash<AgentProvider, LocalDirectoryState> currentStates;
    QList<AgentSession> currentSessions;
    QHash<AgentProvider, AgentInstallation> currentInstallations;
};

} // namespace ferrolune

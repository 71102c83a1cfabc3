#pragma once

#include "app/store/LocalDirectoryControllerInterface.h"
#include "core/sessions/LocalSessionDirectoryReader.h"

#include <memory>

namespace ferrolune {

// Until the directory connections land, every agent whose session directory exists on this
// machine counts as connected and is read once each time observation turns on, off the main
// thread. Without any such directory the store keeps its demonstration data.
class DirectorySessionsStandIn final : public LocalDirectoryControllerInterface
{
    Q_OBJECT

public:
    DirectorySessionsStandIn(const QString& home, LocalSessionDirectoryReader::Environment environment,
                             int sessionLimit, QObject* parent = nullptr);
    ~DirectorySessionsStandIn() override;
    Q_DISABLE_COPY_MOVE(DirectorySessionsStandIn)

    void configure(bool active) override;
    void refresh(const AgentProvider& provider, bool force) override;
    void setEnabled(bool enabled, const AgentProvider& provider) override;
    void scan() override {}
    QHash<AgentProvider, LocalDirectoryState> states() const override { return m_states; }
    QList<AgentSession> sessions() const override;
    QHash<AgentProvider, AgentInstallation> installations() const override { return {}; }
    QString diagnosticReport() const override;

private:
    void readAll();

    std::shared_ptr<const LocalSessionDirectoryReader> m_reader;
    QHash<AgentProvider, LocalDirectoryState> m_states;
    bool m_active = false;
    int m_generation = 0;
};

} // namespace ferrolune

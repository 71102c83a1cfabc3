#pragma once

#include "app/store/LocalDirectoryControllerInterface.h"
#include "core/connections/LocalDirectoryArchive.h"
#include "core/connections/LocalDirectoryReadWorker.h"
#include "core/installations/AgentInstallationScanner.h"

#include <QHash>
#include <QThreadPool>
#include <atomic>
#include <memory>

namespace ferrolune {

// The connections to the agents' local session directories: which ones the user connected,
// their reads on one worker thread behind change gates, the sessions of each last good read
// kept in the data directory so they show at once after a restart, and the installations scan.
class LocalDirectoryController final : public LocalDirectoryControllerInterface
{
    Q_OBJECT

public:
    LocalDirectoryController(const QString& dataDirectory,
                             std::shared_ptr<const LocalDirectoryReadSource> source,
                             AgentInstallationScanner scanner, LocalDirectoryReadWorker::Clock uptime,
                             QObject* parent = nullptr);
    ~LocalDirectoryController() override;
    Q_DISABLE_COPY_MOVE(LocalDirectoryController)

    void configure(bool active) override;
    void refresh(const AgentProvider& provider, bool force) override;
    void setEnabled(bool enabled, const AgentProvider& provider) override;
    void scan() override;
    bool scanning() const override { return m_scanning; }
    QHash<AgentProvider, LocalDirectoryState> states() const override { return m_states; }
    QList<AgentSession> sessions() const override;
    QHash<AgentProvider, AgentInstallation> installations() const override { return m_installations; }
    QString diagnosticReport() const override;

private:
    void stop(const AgentProvider& provider);
    void applyRead(const AgentProvider& provider, quint64 generation,
                   LocalDirectoryReadWorker::Result result);
    void finishRead(const AgentProvider& provider, quint64 generation);

    QString m_archivePath;
    LocalDirectoryArchive m_archive;
    // The file on disk cannot be used: nothing is read or written until the process ends.
    bool m_blocked = false;
    bool m_active = false;
    bool m_scanning = false;
    QHash<AgentProvider, LocalDirectoryState> m_states;
    QHash<AgentProvider, AgentInstallation> m_installations;
    // The running read of each agent, by the flag that cancels it.
    QHash<AgentProvider, std::shared_ptr<std::atomic_bool>> m_tasks;
    // The latest read started or stop done; a result of any other is dropped.
    QHash<AgentProvider, quint64> m_generations;
    quint64 m_nextGeneration = 0;
    std::shared_ptr<const AgentInstallationScanner> m_scanner;
    std::unique_ptr<LocalDirectoryReadWorker> m_worker;
    // The scan's own thread, waited for on release so no scan outlives the controller.
    QThreadPool m_scanPool;
};

} // namespace ferrolune

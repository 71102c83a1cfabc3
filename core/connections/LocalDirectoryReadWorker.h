#pragma once

#include "core/connections/LocalDirectoryReadSource.h"
#include "core/model/AgentProvider.h"
#include "core/sessions/common/LocalDirectorySnapshot.h"

#include <QHash>
#include <QObject>
#include <QThread>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace ferrolune {

class DirectoryReadGate;

// The one thread the directory connections read on: reads run one after another, each behind
// its agent's change gate, and only the result comes back to the caller's thread.
class LocalDirectoryReadWorker final
{
public:
    struct Result
    {
        // Nothing without an error: the gate saw nothing worth reading.
        std::optional<LocalDirectorySnapshot> snapshot;
        std::exception_ptr error;
    };
    // Monotonic seconds, for the gates.
    using Clock = std::function<double()>;

    static constexpr double fallbackSeconds = 600;

    LocalDirectoryReadWorker(std::shared_ptr<const LocalDirectoryReadSource> source, Clock uptime);
    ~LocalDirectoryReadWorker();
    LocalDirectoryReadWorker(const LocalDirectoryReadWorker&) = delete;
    LocalDirectoryReadWorker& operator=(const LocalDirectoryReadWorker&) = delete;

    // Reads `provider` on the worker thread unless `cancelled` is set by the time its turn
    // comes; `deliver` then runs on `receiver`'s thread while `receiver` lives.
    void read(const AgentProvider& provider, bool force, std::shared_ptr<const std::atomic_bool> cancelled,
              QObject* receiver, std::function<void(Result)> deliver);
    // Releases the agent's gate and its watches; the next read is granted whatever changed.
    void dropGate(const AgentProvider& provider);

private:
    Result readNow(const AgentProvider& provider, bool force);

    std::shared_ptr<const LocalDirectoryReadSource> m_source;
    Clock m_uptime;
    QThread m_thread;
    QObject* m_context;
    // Touched on the worker thread only.
    QHash<AgentProvider, std::shared_ptr<DirectoryReadGate>> m_gates;
};

} // namespace ferrolune

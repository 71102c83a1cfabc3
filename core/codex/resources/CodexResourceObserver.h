#pragma once

#include "core/codex/resources/AgentResourceReducer.h"
#include "core/codex/resources/AgentResourceSnapshot.h"
#include "core/codex/resources/CodexProcessResources.h"
#include "core/codex/resources/CodexResourceObserving.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace ferrolune {

// Samples the Codex execution processes at once and then every 5 s on a thread of its own, and
// hands each result (absent when nothing runs) to the callback on that thread. The callback may
// stop the observer but not destroy it.
class CodexResourceObserver final : public CodexResourceObserving
{
public:
    using Callback = std::function<void(const std::optional<AgentResourceSnapshot>&)>;

    static constexpr std::chrono::seconds interval{5};
    // The first tick waits this long, so that a stop() right after creation comes before it.
    static constexpr std::chrono::milliseconds firstTickDelay{100};

    explicit CodexResourceObserver(
        Callback callback, CodexProcessResources::Probe probe = CodexProcessResources::Probe::standard());
    ~CodexResourceObserver() override;
    CodexResourceObserver(const CodexResourceObserver&) = delete;
    CodexResourceObserver& operator=(const CodexResourceObserver&) = delete;

    // Waits for a callback in progress on another thread, so none follows.
    void stop() override;

private:
    void run();

    const Callback m_callback;
    const CodexProcessResources::Probe m_probe;
    // Touched by the sampling thread only.
    AgentResourceReducer m_reducer;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_stopped = false;
    // Held while the callback runs.
    std::mutex m_delivery;
    std::thread m_thread;
};

} // namespace ferrolune

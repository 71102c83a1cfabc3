#pragma once

#include "testsupport/CodexFakeHub.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ferrolune::test {

// A fake hub that serves one client on a thread of its own: answers the handshake, every
// discovery and heartbeat, snapshots each conversation of `threads` once followed, then sends
// `patchesPerSecond` patches round them, each flipping a conversation between running and
// waiting for approval.
class CodexStreamingHub
{
public:
    using Clock = std::chrono::steady_clock;

    CodexStreamingHub(const std::string& codexHome, std::vector<std::string> threads, int patchesPerSecond,
                      std::string clientID, std::string ownerID);
    ~CodexStreamingHub();
    CodexStreamingHub(const CodexStreamingHub&) = delete;
    CodexStreamingHub& operator=(const CodexStreamingHub&) = delete;

    // When each conversation's latest patch went out, by thread id.
    std::map<std::string, Clock::time_point> sent() const;
    // Every conversation is followed and has had its snapshot.
    bool allLive() const;

private:
    void serve();
    void answer(CodexFakeHub::Client& client, const nlohmann::json& message);
    nlohmann::json runningState(const std::string& thread) const;

    CodexFakeHub m_hub;
    const std::vector<std::string> m_threads;
    const int m_patchesPerSecond;
    const std::string m_clientID;
    const std::string m_ownerID;
    // Touched by the serving thread only.
    std::vector<double> m_revisions;
    std::vector<bool> m_followed;
    std::atomic<bool> m_running{true};
    std::atomic<std::size_t> m_live{0};
    mutable std::mutex m_mutex;
    std::map<std::string, Clock::time_point> m_sent;
    std::thread m_thread;
};

} // namespace ferrolune::test

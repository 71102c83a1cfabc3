#include "testsupport/CodexStreamingHub.h"

#include <algorithm>
#include <poll.h>

namespace ferrolune::test {

using nlohmann::json;

CodexStreamingHub::CodexStreamingHub(const std::string& codexHome, std::vector<std::string> threads,
                                     int patchesPerSecond, std::string clientID, std::string ownerID)
    : m_hub(codexHome), m_threads(std::move(threads)), m_patchesPerSecond(patchesPerSecond),
      m_clientID(std::move(clientID)), m_ownerID(std::move(ownerID)), m_revisions(m_threads.size(), 0),
      m_followed(m_threads.size(), false)
{
    m_thread = std::thread([this] { serve(); });
}

CodexStreamingHub::~CodexStreamingHub()
{
    m_running = false;
    m_thread.join();
}

std::map<std::string, CodexStreamingHub::Clock::time_point> CodexStreamingHub::sent() const
{
    const std::lock_guard lock(m_mutex);
    return m_sent;
}

bool CodexStreamingHub::allLive() const
{
    return m_live == m_threads.size();
}

json CodexStreamingHub::runningState(const std::string& thread) const
{
    const double startedAtMs = static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                       std::chrono::system_clock::now().time_since_epoch())
                                                       .count()) -
                               10'000;
    return {
        {"id", thread},
        {"hostId", "local"},
        {"threadRuntimeStatus", {{"type", "active"}, {"activeFlags", json::array()}}},
        {"turns",
         json::array({{{"turnId", "turn-1"}, {"status", "inProgress"}, {"turnStartedAtMs", startedAtMs}}})}};
}

void CodexStreamingHub::serve()
{
    auto client = m_hub.accept(10);
    if (!client)
        return;
    const auto interval = std::chrono::nanoseconds(1'000'000'000 / std::max(m_patchesPerSecond, 1));
    auto next = Clock::now();
    std::size_t turn = 0;
    while (m_running) {
        pollfd entry{client->descriptor(), POLLIN, 0};
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
        if (::poll(&entry, 1, static_cast<int>(std::clamp<long long>(wait, 0, 100))) > 0) {
            const auto message = client->receive(1);
            if (!message)
                return;
            answer(*client, *message);
        }
        if (m_patchesPerSecond == 0 || Clock::now() < next || !allLive())
            continue;
        next += interval;
        const std::size_t n = turn++ % m_threads.size();
        const bool waiting = (turn / m_threads.size()) % 2 == 1;
        const json flags = waiting ? json::array({"waitingOnApproval"}) : json::array();
        const json patch = {{"type", "patches"},
                            {"baseRevision", m_revisions[n]},
                            {"revision", m_revisions[n] + 1},
                            {"patches", json::array({{{"op", "replace"},
                                                      {"path", {"threadRuntimeStatus", "activeFlags"}},
                                                      {"value", flags}}})}};
        m_revisions[n] += 1;
        {
            const std::lock_guard lock(m_mutex);
            m_sent[m_threads[n]] = Clock::now();
        }
        client->send(CodexFakeHub::stateBroadcast(m_ownerID, m_clientID, m_threads[n], patch));
    }
}

void CodexStreamingHub::answer(CodexFakeHub::Client& client, const json& message)
{
    const std::string method = message.value("method", "");
    if (method == "initialize") {
        client.send(CodexFakeHub::response(
            message, {{"resultType", "success"}, {"result", {{"clientId", m_clientID}}}}));
    } else if (method == "thread-owner-discovery") {
        client.send(
            CodexFakeHub::response(message, {{"resultType", "success"}, {"handledByClientId", m_ownerID}}));
    } else if (method == "thread-stream-following-changed" && message.at("params").at("following") == true) {
        const std::string thread = message.at("params").at("conversationId");
        const auto found = std::find(m_threads.cbegin(), m_threads.cend(), thread);
        if (found == m_threads.cend())
            return;
        const auto n = static_cast<std::size_t>(found - m_threads.cbegin());
        m_revisions[n] = 1;
        if (!m_followed[n]) {
            m_followed[n] = true;
            ++m_live;
        }
        client.send(CodexFakeHub::stateBroadcast(
            m_ownerID, m_clientID, thread,
            {{"type", "snapshot"}, {"revision", 1}, {"conversationState", runningState(thread)}}));
    }
}

} // namespace ferrolune::test

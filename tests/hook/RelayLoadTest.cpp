#include "RelayFixture.h"
#include "hooksupport/AgentHookEnvelope.h"

#include <set>
#include <thread>

namespace ferrolune::test {
namespace {

using RelayLoadTest = RelayTest;

TEST_F(RelayLoadTest, ConcurrentRelaysLoseNothingSilently)
{
    constexpr std::size_t agents = 16;
    constexpr int eventsEach = sanitizedBuild ? 10 : 50;
    std::vector<std::vector<RelayRun>> runs(agents);
    std::vector<std::thread> threads;
    for (std::size_t agent = 0; agent < agents; ++agent) {
        threads.emplace_back([&, agent] {
            for (int event = 0; event < eventsEach; ++event) {
                const std::string session = "load-" + std::to_string(agent) + "-" + std::to_string(event);
                runs[agent].push_back(relayOnce("claude", "Stop", claudeInput("Stop", session)));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    for (const std::vector<RelayRun>& agentRuns : runs) {
        for (const RelayRun& run : agentRuns)
            EXPECT_TRUE(exitedCleanly(run));
    }

    std::set<std::string> sessions;
    const Instant now = currentInstant();
    for (const nlohmann::json& record : records()) {
        const AgentHookEnvelope envelope = AgentHookEnvelope::fromJson(record);
        EXPECT_TRUE(envelope.isValid(now, now - 300)) << record;
        EXPECT_TRUE(sessions.insert(envelope.sessionID.value_or("")).second) << "duplicate " << record;
    }
    std::uint64_t dropped = 0;
    const nlohmann::json counted = drops();
    for (const auto& [reason, count] : counted.items())
        dropped += count.get<std::uint64_t>();
    EXPECT_GE(sessions.size() + dropped, static_cast<std::size_t>(agents * eventsEach))
        << sessions.size() << " records, " << dropped << " drops: " << counted;
    // Only a worker killed at its deadline in the middle of a write leaves a temporary (the
    // application sweeps those); none may come from anywhere else.
    std::uint64_t temporaries = 0;
    for (const char* directory : {"events", "metrics"}) {
        for (const std::string& name : entries(directory))
            temporaries += name.starts_with(".write-");
    }
    EXPECT_LE(temporaries, counted.value("deadline", std::uint64_t{0}));
}

} // namespace
} // namespace ferrolune::test

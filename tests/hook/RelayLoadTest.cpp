#include "RelayFixture.h"
#include "hooksupport/AgentHookEnvelope.h"
#include "hooksupport/AgentHookLimits.h"
#include "hooksupport/Instant.h"
#include "hooksupport/Uuid.h"
#include "testsupport/LockHolder.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace ferrolune::test::relayLoadTest {
namespace {

class RelayLoadTest : public RelayTest
{
protected:
    // Drops of `failure` counted in drops.json or still waiting in metrics/, one per pending file
    // and one per byte of a tally, read as they lie without folding anything.
    std::uint64_t dropsOnDisk(const std::string& failure) const
    {
        std::uint64_t total = 0;
        const std::string counters = readFile(m_root.file("metrics/drops.json"));
        if (!counters.empty())
            total += nlohmann::json::parse(counters).value(failure, std::uint64_t{0});
        for (const std::string& name : entries("metrics")) {
            struct stat status
            {};
            if (name.starts_with("pending-" + failure + "-"))
                ++total;
            else if (name == "tally-" + failure &&
                     ::stat(m_root.file("metrics/" + name).c_str(), &status) == 0)
                total += static_cast<std::uint64_t>(status.st_size);
        }
        return total;
    }

    // `relays` runs of the tool for Claude Code's "Stop", in sessions `prefix`0, `prefix`1, ...,
    // started by `atOnce` threads each taking the next as soon as its last one ended.
    std::vector<RelayRun> storm(std::size_t relays, std::size_t atOnce, const std::string& prefix) const
    {
        std::atomic<std::size_t> next = 0;
        std::vector<RelayRun> runs(relays);
        std::vector<std::thread> threads;
        for (std::size_t thread = 0; thread < atOnce; ++thread) {
            threads.emplace_back([&] {
                for (std::size_t index = next++; index < relays; index = next++)
                    runs[index] =
                        relayOnce("claude", "Stop", claudeInput("Stop", prefix + std::to_string(index)));
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        return runs;
    }

    // Records of sessions starting with `prefix`.
    std::size_t recordsOf(const std::string& prefix) const
    {
        std::size_t count = 0;
        for (const nlohmann::json& record : records())
            count += AgentHookEnvelope::fromJson(record).sessionID.value_or("").starts_with(prefix);
        return count;
    }

    // Every drop counted, whatever its failure, once the pending ones are folded in.
    std::uint64_t droppedInAll(const nlohmann::json& counted) const
    {
        std::uint64_t dropped = 0;
        for (const auto& [reason, count] : counted.items())
            dropped += count.get<std::uint64_t>();
        return dropped;
    }
};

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
    const nlohmann::json counted = drops();
    const std::uint64_t dropped = droppedInAll(counted);
    // Each relay is a record or a counted drop, never both.
    EXPECT_EQ(sessions.size() + dropped, static_cast<std::size_t>(agents * eventsEach))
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

// Relays started all at once against a queue that takes none of them: once the application has
// folded the pending drops, each one is a record or a counted drop, and none outlived its deadline.
TEST_F(RelayLoadTest, AStormOfRefusedRelaysIsCountedInFull)
{
    constexpr std::size_t relays = sanitizedBuild ? 64 : 256;
    // A relay of an ordinary event is done 1 s after its start by its own clock; the rest of this
    // bound is for a loaded machine starting and reaping hundreds of processes.
    constexpr double lateAfter = sanitizedBuild ? 10.0 : 5.0;
    ::mkdir(m_root.file("locks").c_str(), 0700);
    ::mkdir(m_root.file("events").c_str(), 0700);
    // With the queue full, the few relays that get a slot see `full` and the rest find every slot
    // busy, all counting at once. With every slot and the counters held, each drop must wait in a
    // pending file.
    for (const bool queueFull : {true, false}) {
        SCOPED_TRACE(queueFull ? "queue full" : "slots and counters held");
        for (const std::string& name : entries("events"))
            ::unlink(m_root.file("events/" + name).c_str());
        ::unlink(m_root.file("metrics/drops.json").c_str());
        if (queueFull) {
            for (std::size_t index = 0; index < AgentHookLimits::eventCount; ++index) {
                AgentHookEnvelope record;
                record.provider = AgentHookProvider::claude;
                record.generation = firstGeneration;
                record.receiptID = Uuid::random().text();
                record.receivedAt = currentInstant();
                record.kind = AgentHookEventKind::turnEnded;
                record.sessionID = "queued";
                writeFile(m_root.file("events/" + record.receiptID + ".json"), record.encode());
            }
        }
        std::vector<std::unique_ptr<LockHolder>> holders;
        if (!queueFull) {
            for (int slot = 0; slot < 4; ++slot)
                holders.push_back(std::make_unique<LockHolder>(
                    m_root.file("locks/slot-" + std::to_string(slot) + ".lock")));
            holders.push_back(std::make_unique<LockHolder>(m_root.file("metrics/counters.lock")));
        }

        std::vector<RelayRun> runs(relays);
        std::vector<double> seconds(relays);
        std::vector<std::thread> threads;
        for (std::size_t index = 0; index < relays; ++index) {
            threads.emplace_back([&, index] {
                const double start = monotonicSeconds();
                runs[index] =
                    relayOnce("claude", "Stop", claudeInput("Stop", "storm-" + std::to_string(index)));
                seconds[index] = monotonicSeconds() - start;
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        holders.clear();

        for (const RelayRun& run : runs)
            EXPECT_TRUE(exitedCleanly(run));
        EXPECT_LE(*std::max_element(seconds.begin(), seconds.end()), lateAfter);
        const std::size_t relayed = recordsOf("storm-");
        const nlohmann::json counted = drops();
        EXPECT_EQ(relayed + droppedInAll(counted), static_cast<std::size_t>(relays))
            << relayed << " records, " << counted;
        if (!queueFull) {
            EXPECT_EQ(counted, (nlohmann::json{{"busy", relays}}));
        }
        for (const std::string& name : entries("metrics"))
            EXPECT_FALSE(name.starts_with("pending-")) << name << " was not folded";
    }
}

// More refused relays than there are pending names, a wave of them at a time, while every slot
// and the counters stay held: after one quiet invocation every relay of the storm is a counted
// drop.
TEST_F(RelayLoadTest, AStormPastThePendingBoundIsCountedInFull)
{
    constexpr std::size_t relays = sanitizedBuild ? 400 : 2001;
    constexpr std::size_t atOnce = sanitizedBuild ? 64 : 256;
    ::mkdir(m_root.file("locks").c_str(), 0700);
    ::mkdir(m_root.file("metrics").c_str(), 0700);
    {
        std::vector<std::unique_ptr<LockHolder>> holders;
        for (int slot = 0; slot < 4; ++slot)
            holders.push_back(
                std::make_unique<LockHolder>(m_root.file("locks/slot-" + std::to_string(slot) + ".lock")));
        holders.push_back(std::make_unique<LockHolder>(m_root.file("metrics/counters.lock")));
        for (const RelayRun& run : storm(relays, atOnce, "storm-"))
            EXPECT_TRUE(exitedCleanly(run));
    }
    // Every refused relay left its drop, past the bound of pending names too.
    EXPECT_EQ(dropsOnDisk("busy"), relays);

    // One quiet relay folds them all in, the tally too, with no help from the application. It is
    // a record itself, or on a machine too busy for its deadline a drop of its own.
    EXPECT_TRUE(exitedCleanly(relayOnce("claude", "Stop", claudeInput("Stop", "quiet"))));
    const std::string foldedByTheRelay = readFile(m_root.file("metrics/drops.json"));
    const nlohmann::json counted =
        foldedByTheRelay.empty() ? nlohmann::json::object() : nlohmann::json::parse(foldedByTheRelay);
    EXPECT_EQ(counted.value("busy", std::uint64_t{0}), relays) << counted;
    EXPECT_EQ(records().size() + counted.value("deadline", std::uint64_t{0}), 1u) << counted;
    EXPECT_EQ(counted.size(), counted.contains("deadline") ? 2u : 1u) << counted;
    for (const std::string& name : entries("metrics"))
        EXPECT_TRUE(name == "drops.json" || name == "counters.lock") << name << " was left";

    // The same storm with every slot free: four relay at a time, racing their deadlines on a busy
    // machine, and the rest find the slots busy. A relay whose deadline passes while its worker
    // writes is a record or a drop, never both.
    for (const std::string& name : entries("events"))
        ::unlink(m_root.file("events/" + name).c_str());
    ::unlink(m_root.file("metrics/drops.json").c_str());
    for (const RelayRun& run : storm(relays, atOnce, "free-"))
        EXPECT_TRUE(exitedCleanly(run));
    const std::size_t relayed = recordsOf("free-");
    const nlohmann::json freeCounted = drops();
    EXPECT_EQ(relayed + droppedInAll(freeCounted), relays) << relayed << " records, " << freeCounted;
}

} // namespace
} // namespace ferrolune::test::relayLoadTest

#include "hooksupport/RelayOutcome.h"

#include "testsupport/Processes.h"
#include "testsupport/TemporaryDirectory.h"

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace ferrolune::relayOutcomeTest {
namespace {

using Case = AgentHookFailure::Case;
using State = RelayOutcome::State;

// The worker's side of `outcome`, mapped on its own as a worker process maps it.
RelayOutcome workerSide(const RelayOutcome& outcome)
{
    std::optional<RelayOutcome> adopted =
        RelayOutcome::adopt(::fcntl(outcome.descriptor(), F_DUPFD_CLOEXEC, 10));
    EXPECT_TRUE(adopted);
    return std::move(*adopted);
}

// Whatever order the two sides act in, the front end counts a drop only for an event the worker
// did not record.
TEST(RelayOutcome, EachEventIsARecordOrOneCountedDrop)
{
    struct Row
    {
        const char* name;
        std::function<void(RelayOutcome& worker, RelayOutcome& frontEnd)> steps;
        // How the run of the worker failed, as the front end saw it.
        std::optional<Case> runFailure;
        std::optional<Case> counted;
    };
    const Row rows[] = {
        {"recorded",
         [](auto& worker, auto&) {
             EXPECT_TRUE(worker.claim());
             worker.commit();
         },
         std::nullopt, std::nullopt},
        {"recorded, then killed at the deadline",
         [](auto& worker, auto& frontEnd) {
             EXPECT_TRUE(worker.claim());
             worker.commit();
             EXPECT_FALSE(frontEnd.abandon());
         },
         Case::deadline, std::nullopt},
        {"killed while writing", [](auto& worker, auto&) { EXPECT_TRUE(worker.claim()); }, Case::deadline,
         std::nullopt},
        {"given up on first",
         [](auto& worker, auto& frontEnd) {
             EXPECT_TRUE(frontEnd.abandon());
             EXPECT_FALSE(worker.claim());
             EXPECT_FALSE(worker.fail(Case::deadline));
         },
         Case::deadline, Case::deadline},
        {"failed by itself, then killed",
         [](auto& worker, auto& frontEnd) {
             EXPECT_TRUE(worker.fail(Case::busy));
             EXPECT_FALSE(frontEnd.abandon());
         },
         Case::deadline, Case::busy},
        {"failed while writing",
         [](auto& worker, auto&) {
             EXPECT_TRUE(worker.claim());
             EXPECT_TRUE(worker.fail(Case::io));
         },
         std::nullopt, Case::io},
        {"crashed before deciding", [](auto&, auto&) {}, Case::processFailure, Case::processFailure},
        // A worker that could not take the outcome over counted on its own.
        {"ended without deciding", [](auto&, auto&) {}, std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RelayOutcome frontEnd = RelayOutcome::create();
        RelayOutcome worker = workerSide(frontEnd);
        row.steps(worker, frontEnd);
        EXPECT_EQ(frontEnd.settle(row.runFailure), row.counted);
        // Settled for good: nothing the worker does later changes it.
        EXPECT_FALSE(worker.claim());
        EXPECT_EQ(frontEnd.settle(row.runFailure), row.counted);
    }
}

TEST(RelayOutcome, TheWorkerAndTheFrontEndNeverBothWin)
{
    constexpr int rounds = 2000;
    // One racer for all rounds: both sides spin until a round starts, so they meet head on, and
    // no thread is started per round.
    std::atomic<int> started = 0;
    std::atomic<int> finished = 0;
    RelayOutcome* worker = nullptr;
    bool claimed = false;
    std::thread racer([&] {
        for (int round = 1; round <= rounds; ++round) {
            while (started.load() < round)
                std::this_thread::yield();
            claimed = worker->claim();
            finished.store(round);
        }
    });
    int firstBadRound = 0;
    for (int round = 1; round <= rounds; ++round) {
        RelayOutcome frontEnd = RelayOutcome::create();
        RelayOutcome workerOfRound = workerSide(frontEnd);
        worker = &workerOfRound;
        started.store(round);
        const bool abandoned = frontEnd.abandon();
        while (finished.load() < round)
            std::this_thread::yield();
        if (claimed == abandoned && firstBadRound == 0)
            firstBadRound = round;
    }
    racer.join();
    EXPECT_EQ(firstBadRound, 0) << "both sides or neither won in this round";
}

TEST(RelayOutcome, AWorkerProcessDecidesThroughTheDescriptorItIsHanded)
{
    RelayOutcome frontEnd = RelayOutcome::create();
    const pid_t child = test::forkQuietly();
    if (child == 0) {
        std::optional<RelayOutcome> worker = RelayOutcome::adopt(frontEnd.descriptor());
        ::_exit(worker && worker->fail(Case::full) ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(frontEnd.state(), State::failed);
    EXPECT_EQ(frontEnd.settle(Case::deadline), Case::full);
}

// A worker started some other way has no outcome and counts on its own.
TEST(RelayOutcome, OnlyASealedOutcomeFileIsTakenOver)
{
    test::TemporaryDirectory directory;
    test::writeFile(directory.file("plain"), std::string(64, '\0'));
    const int plain = ::open(directory.file("plain").c_str(), O_RDWR | O_CLOEXEC);
    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    for (const int descriptor : {-1, 200, plain, ends[0]}) {
        SCOPED_TRACE(descriptor);
        EXPECT_FALSE(RelayOutcome::adopt(descriptor));
    }
    for (const int descriptor : {plain, ends[0], ends[1]})
        ::close(descriptor);
}

} // namespace
} // namespace ferrolune::relayOutcomeTest

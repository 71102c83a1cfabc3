#include "core/harness/LuneKeychainAccess.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace ferrolune::luneKeychainAccessGateTest {
namespace {

using Mode = LuneKeychainAccessMode;
using Backend = LuneKeychainBackend;
using Failure = LuneKeychainAccessGate::Failure;

// The interaction flag as the gate sees it, with every read and write recorded.
struct RecordingFlag
{
    std::mutex mutex;
    bool value = true;
    std::vector<std::string> calls;
    bool failNextSet = false;
    std::atomic<bool> mainThread = false;

    LuneKeychainAccessGate gate(double wait = 0.25)
    {
        return LuneKeychainAccessGate(
            wait, [this] { return mainThread.load(); },
            [this] {
                std::lock_guard lock(mutex);
                calls.push_back("read");
                return value;
            },
            [this](bool allowed) {
                std::lock_guard lock(mutex);
                calls.push_back(allowed ? "set on" : "set off");
                if (std::exchange(failNextSet, false))
                    throw LuneKeychainAccessError(LuneKeychainAccessError::Case::unavailable);
                value = allowed;
            });
    }
};

TEST(LuneKeychainAccessGateTest, overlappingSilentLoginOperationsSwitchTheFlagOnceAndRestoreItOnce)
{
    RecordingFlag flag;
    LuneKeychainAccessGate gate = flag.gate();
    gate.run(Backend::loginKeychain, Mode::silent, [&] {
        gate.run(Backend::loginKeychain, Mode::silent, [&] { EXPECT_FALSE(flag.value); });
        // The first one still inside keeps prompts off.
        EXPECT_FALSE(flag.value);
        return 0;
    });
    EXPECT_TRUE(flag.value);
    EXPECT_EQ(flag.calls, (std::vector<std::string>{"read", "set off", "set on"}));
    EXPECT_EQ(gate.counters().silentOperations, 0);
}

TEST(LuneKeychainAccessGateTest, silentDataProtectionOperationCountsButNeverTouchesTheFlag)
{
    RecordingFlag flag;
    LuneKeychainAccessGate gate = flag.gate();
    gate.run(Backend::dataProtection, Mode::silent, [&] {
        EXPECT_EQ(gate.counters().silentOperations, 1);
        EXPECT_EQ(gate.counters().silentLoginOperations, 0);
        flag.mainThread = true;
        // A user-initiated one still waits for it (here: fails at once on the main thread).
        EXPECT_THROW(gate.run(Backend::dataProtection, Mode::userInitiated, [] { return 0; }), Failure);
    });
    EXPECT_TRUE(flag.calls.empty());
}

TEST(LuneKeychainAccessGateTest, silentOperationDuringUserInitiatedOneIsRefusedWithoutTouchingTheFlag)
{
    RecordingFlag flag;
    LuneKeychainAccessGate gate = flag.gate();
    gate.run(Backend::loginKeychain, Mode::userInitiated, [&] {
        const std::size_t before = flag.calls.size();
        try {
            gate.run(Backend::loginKeychain, Mode::silent, [] { return 0; });
            ADD_FAILURE() << "entered beside a user-initiated operation";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.reason(), Failure::Case::interactiveAccessInProgress);
        }
        EXPECT_EQ(flag.calls.size(), before);
        // Through withGate the refusal asks for the user's permission.
        try {
            LuneKeychainAccess::withGate(gate, Backend::loginKeychain, Mode::silent, [] { return 0; });
            ADD_FAILURE();
        } catch (const LuneKeychainAccessError& error) {
            EXPECT_EQ(error.reason(), LuneKeychainAccessError::Case::authorizationRequired);
        }
    });
    EXPECT_EQ(flag.calls, (std::vector<std::string>{"read", "set on", "set on"}));
}

TEST(LuneKeychainAccessGateTest, userInitiatedOperationEntersOnTheBroadcastOfTheLastLeave)
{
    RecordingFlag flag;
    LuneKeychainAccessGate gate = flag.gate(5);
    std::atomic<bool> inside = false;
    std::atomic<bool> release = false;
    std::thread silent([&] {
        gate.run(Backend::loginKeychain, Mode::silent, [&] {
            inside = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    });
    while (!inside)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread leaver([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        release = true;
    });
    const auto start = std::chrono::steady_clock::now();
    gate.run(Backend::loginKeychain, Mode::userInitiated, [&] { EXPECT_TRUE(flag.value); });
    const auto waited = std::chrono::steady_clock::now() - start;
    silent.join();
    leaver.join();
    // Entered once the silent one left, well before the five-second limit.
    EXPECT_LT(waited, std::chrono::seconds(4));
}

TEST(LuneKeychainAccessGateTest, userInitiatedOperationGivesUpBusyAfterTheWaitLimitAndAtOnceOnTheMainThread)
{
    RecordingFlag flag;
    LuneKeychainAccessGate gate = flag.gate();
    gate.run(Backend::loginKeychain, Mode::silent, [&] {
        std::chrono::steady_clock::duration waited{};
        std::thread other([&] {
            const auto start = std::chrono::steady_clock::now();
            try {
                gate.run(Backend::loginKeychain, Mode::userInitiated, [] { return 0; });
                ADD_FAILURE();
            } catch (const Failure& failure) {
                EXPECT_EQ(failure.reason(), Failure::Case::busy);
            }
            waited = std::chrono::steady_clock::now() - start;
        });
        other.join();
        EXPECT_GE(waited, std::chrono::milliseconds(250));

        flag.mainThread = true;
        const auto start = std::chrono::steady_clock::now();
        try {
            LuneKeychainAccess::withGate(gate, Backend::loginKeychain, Mode::userInitiated, [] { return 0; });
            ADD_FAILURE();
        } catch (const LuneKeychainAccessError& error) {
            EXPECT_EQ(error.reason(), LuneKeychainAccessError::Case::unavailable);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    });
    // On the main thread with the gate free it enters.
    EXPECT_EQ(gate.run(Backend::loginKeychain, Mode::userInitiated, [] { return 7; }), 7);
}

TEST(LuneKeychainAccessGateTest, failingSwitchRollsBackAndLeavesTheCountersAtZero)
{
    RecordingFlag flag;
    LuneKeychainAccessGate gate = flag.gate();
    flag.failNextSet = true;
    bool ran = false;
    EXPECT_THROW(gate.run(Backend::loginKeychain, Mode::silent, [&] { ran = true; }),
                 LuneKeychainAccessError);
    EXPECT_FALSE(ran);
    EXPECT_EQ(flag.calls, (std::vector<std::string>{"read", "set off", "set on"}));
    EXPECT_EQ(gate.counters().silentOperations, 0);
    EXPECT_EQ(gate.counters().silentLoginOperations, 0);
    // The gate is usable again, and reads the flag afresh.
    gate.run(Backend::loginKeychain, Mode::silent, [] {});
    EXPECT_TRUE(flag.value);
}

TEST(LuneKeychainAccessGateTest, operationErrorsPassThroughAndStillLeave)
{
    RecordingFlag flag;
    LuneKeychainAccessGate gate = flag.gate();
    EXPECT_THROW(LuneKeychainAccess::withGate(gate, Backend::loginKeychain, Mode::userInitiated,
                                              []() -> int { throw std::runtime_error("keyring"); }),
                 std::runtime_error);
    EXPECT_FALSE(gate.counters().interactive);
    EXPECT_TRUE(flag.value);
}

} // namespace
} // namespace ferrolune::luneKeychainAccessGateTest

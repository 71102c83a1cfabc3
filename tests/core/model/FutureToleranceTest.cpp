/*
 * Holds six readings of times stamped by other programs to one shared limit, futureTolerance. Each
 * reading is a function that takes the seconds a stamp lies ahead of the reader's clock and says
 * whether the value still counts. The helpers build the smallest input in which that stamp alone
 * can decide the answer. The single test then runs the whole table at zero, exactly at the limit
 * and a quarter second beyond it.
 */
#include "core/model/FutureTolerance.h"

#include "core/codex/activity/CodexActivityReducer.h"
#include "core/codex/activity/CodexActivitySnapshot.h"
#include "core/codex/ipc/CodexIPCRuntimeProjection.h"
#include "core/model/AccountBalanceSnapshot.h"
#include "core/panel/AgentPanelOverview.h"
#include "tests/core/codex/activity/CodexLogLines.h"
#include "tests/core/codex/ipc/IPCFrames.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace futureToleranceTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

constexpr Instant now = 1000000;

AccountBalanceSnapshot balance(Instant updatedAt)
{
    return {AgentProvider::codex, {{u"USD"_s, *Decimal::fromText(std::string_view("1"))}}, updatedAt};
}

// The Codex row of the top panel at `now`, with a task running, a quota read at `quotaAt` and a
// balance at `balanceAt`.
AgentPanelOverview panelRow(Instant quotaAt, Instant balanceAt)
{
    // Connection, runtime and quota switches are all on, so a missing quota or balance in the row
    // can only come from its time. value(0) yields a default-constructed row if make returns none,
    // which then fails the test instead of reading out of bounds.
    AgentPanelInput input;
    input.connection = LocalAgentConnection(AgentProvider::codex);
    input.connection.isEnabled = true;
    input.connection.isConnected = true;
    input.runtimeEnabled = true;
    input.quotaSupported = true;
    input.quotaEnabled = true;
    input.balance = balance(balanceAt);
    UsageSnapshot usage;
    usage.provider = AgentProvider::codex;
    usage.updatedAt = quotaAt;
    QuotaWindow window;
    window.id = u"w"_s;
    window.usedPercent = 10;
    usage.windows = {window};
    LiveTaskDetail running;
    running.id = u"c"_s;
    running.provider = AgentProvider::codex;
    running.phase = SessionPhase::running;
    return AgentPanelOverview::make({input}, {usage}, {running}, now).value(0);
}

// A Codex desktop report of a turn started `ahead` seconds after `now`.
std::optional<Instant> desktopTurnStart(double ahead)
{
    // The report counts in whole milliseconds since the Unix epoch. The cast drops any smaller
    // fraction, but the 0.25 s step used by the test is 250 ms and survives it.
    const auto startedMs = static_cast<long long>(unixFromInstant(now + ahead) * 1000);
    CodexIPCRuntimeProjection projection;
    projection.apply(test::ipc::value(R"({"type":"snapshot","revision":1,"conversationState":{"id":"t",)"
                                      R"("hostId":"local","threadRuntimeStatus":{"type":"active",)"
                                      R"("activeFlags":[]},"turns":[{"turnId":"u","status":"inProgress",)"
                                      R"("turnStartedAtMs":)" +
                                      std::to_string(startedMs) + "}]}}"),
                     u"t"_s);
    // The snapshot is dereferenced unchecked, so the projection must report the running turn even
    // when it refuses the start time.
    return projection.snapshot(now)->runStartedAt;
}

// Every reading of an instant another program stamped, `ahead` seconds after now: whether it
// counts. One view taking a reading that another refuses would show the same moment two ways.
const std::vector<std::pair<const char*, std::function<bool(double)>>> readings{
    {"the dsh balance", [](double ahead) { return balance(now + ahead).isValid(now); }},
    {"the panel's quota", [](double ahead) { return panelRow(now + ahead, now).quota.has_value(); }},
    {"the panel's balance", [](double ahead) { return panelRow(now, now + ahead).balance.has_value(); }},
    {"a Codex activity",
     [](double ahead) {
         // The expiry lies 100 s away, so lastActivityAt is the only time that varies between
         // calls.
         return CodexActivitySnapshot::make({.phase = SessionPhase::running,
                                             .lastActivityAt = now + ahead,
                                             .observedAt = now,
                                             .expiresAt = now + 100})
             .isFresh(now);
     }},
    {"a model in a Codex log",
     [](double ahead) {
         // A new reducer for each call keeps a model accepted earlier from answering for a refused
         // line. Times here are offsets on the log helper's own clock, hence at(0) instead of now.
         CodexActivityReducer reducer;
         reducer.consume(test::codexlog::context("a", "gpt-5", ahead),
                         QString::fromStdString(test::codexlog::thread));
         return reducer.snapshot(test::codexlog::at(0)).model.has_value();
     }},
    {"a Codex desktop turn start", [](double ahead) { return desktopTurnStart(ahead).has_value(); }},
};

TEST(FutureToleranceTest, EveryReadingOfAnotherProgramsClockAllowsTheSame)
{
    for (const auto& [name, counts] : readings) {
        EXPECT_TRUE(counts(0)) << name << ", now";
        EXPECT_TRUE(counts(futureTolerance)) << name << ", at the tolerance";
        // The limit itself is inclusive. A quarter is exact in binary, so adding it causes no
        // rounding that could blur the edge.
        EXPECT_FALSE(counts(futureTolerance + 0.25)) << name << ", past it";
    }
}

} // namespace

} // namespace futureToleranceTest

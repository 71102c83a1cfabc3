/*
 * Checks how the compact panel groups its tasks and when it wakes to refresh. A
 * `CompactTaskSnapshot` is built once from a task list and exposes it as a flat list, a list
 * interleaved by agent and one group per agent. `CompactPanelRefreshDeadline` turns a resource
 * sample's instant or a quota's reset into the next wake-up. The deadline tables state both input
 * and result as seconds from a fixed `now`.
 */
#include "core/panel/CompactTaskSnapshot.h"

#include "core/panel/CompactPanelRefreshDeadline.h"
#include "tests/core/json/QStringPrinter.h"
#include "tests/core/panel/PanelTaskFixtures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace compactTaskSnapshotTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

constexpr Instant now = panelNow;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Reduces tasks to their ids, so one comparison checks membership, order and duplicates together.
QStringList ids(const QList<LiveTaskDetail>& tasks)
{
    QStringList result;
    for (const LiveTaskDetail& task : tasks)
        result.append(task.id);
    return result;
}

TEST(CompactTaskSnapshotTest, EmptyInput)
{
    // The braces matter: with empty parentheses in their place the line would declare a function
    // instead of an object.
    const CompactTaskSnapshot snapshot(QList<LiveTaskDetail>{});
    EXPECT_TRUE(snapshot.all.isEmpty() && snapshot.active.isEmpty() && snapshot.providers.isEmpty() &&
                snapshot.inspected.isEmpty());
}

TEST(CompactTaskSnapshotTest, GroupsByAgentAndInterleaves)
{
    // Its evidence has lapsed: the merge decided it no longer running, whatever its window says.
    LiveTaskDetail expired = runningTask(u"gone"_s, AgentProvider::claude);
    expired.phase = SessionPhase::unknown;
    const QList<LiveTaskDetail> tasks{
        runningTask(u"x1"_s, AgentProvider::codex),  runningTask(u"o1"_s, AgentProvider::openCode),
        runningTask(u"c1"_s, AgentProvider::claude), expired,
        runningTask(u"x2"_s, AgentProvider::codex),  runningTask(u"c2"_s, AgentProvider::claude),
        runningTask(u"x3"_s, AgentProvider::codex)};
    // `all` keeps the input order and drops only the task of unknown phase. `active` deals the
    // rest out in rounds, one task per agent: c1, x1, o1, then c2, x2, then x3 alone once the
    // other agents have run out.
    const CompactTaskSnapshot snapshot(tasks);
    EXPECT_EQ(ids(snapshot.all), (QStringList{u"x1"_s, u"o1"_s, u"c1"_s, u"x2"_s, u"c2"_s, u"x3"_s}));
    EXPECT_EQ(ids(snapshot.active), (QStringList{u"c1"_s, u"x1"_s, u"o1"_s, u"c2"_s, u"x2"_s, u"x3"_s}));
    EXPECT_EQ(snapshot.inspected, snapshot.active);
    // The groups come in the order Claude, Codex, OpenCode although the input starts with a Codex
    // task; within a group the input order stays.
    ASSERT_EQ(snapshot.providers.size(), 3);
    EXPECT_EQ(snapshot.providers[0].provider, AgentProvider::claude);
    EXPECT_EQ(ids(snapshot.providers[1].tasks), (QStringList{u"x1"_s, u"x2"_s, u"x3"_s}));
    EXPECT_EQ(snapshot.providers[2].provider, AgentProvider::openCode);
}

struct DeadlineCase
{
    const char* what;
    // Empty when there is no sample to wait for.
    std::optional<Instant> resources;
    // Seconds from `now` to the wake-up, not an absolute instant.
    double expectedOffset;
};

// The panel wakes by itself only for its resource sample's window, at least every 15 s; the tasks'
// phases reach it when the merge publishes its next decision.
TEST(CompactPanelRefreshDeadlineTest, NextTable)
{
    // A sample 5 s ahead wakes the panel 1 s before the sample's instant, at 4 s. One 5 s old
    // wakes it 12.001 s after that instant, so 7.001 s from now. At 20 s old that moment has
    // passed, and the 15 s limit applies, as it does for NaN and infinity.
    const DeadlineCase cases[] = {
        {"nothing", std::nullopt, 15},
        {"sample 5 s ahead", now + 5, 4},
        {"sample 5 s ago", now - 5, 7.001},
        {"sample 20 s ago", now - 20, 15},
        {"NaN sample", nan, 15},
        {"infinite sample", HUGE_VAL, 15},
    };
    for (const DeadlineCase& item : cases)
        EXPECT_NEAR(CompactPanelRefreshDeadline::next(item.resources, now) - now, item.expectedOffset, 1e-6)
            << item.what;
}

TEST(CompactPanelRefreshDeadlineTest, QuotaResetTable)
{
    const struct
    {
        double reset;
        // A reset 20 s ahead wakes 1 ms after it, so the quota is surely past its reset by then.
        // With 3630 s left the wake-up comes 1 ms after the remaining time reaches a full hour.
        // Exactly 3600 s left gives 1 ms, whereas 1800 and 7200 give the full 60 s. A reset that
        // is due, past, NaN or infinite also falls back to 60 s.
        double expectedOffset;
    } cases[] = {{20, 20.001},   {1800, 60}, {3630, 30.001}, {3600, 0.001}, {7200, 60},
                 {7230, 30.001}, {0, 60},    {-5, 60},       {nan, 60},     {HUGE_VAL, 60}};
    for (const auto& item : cases)
        EXPECT_NEAR(CompactPanelRefreshDeadline::quotaReset(now + item.reset, now) - now, item.expectedOffset,
                    1e-6)
            << item.reset;
}

} // namespace

} // namespace compactTaskSnapshotTest

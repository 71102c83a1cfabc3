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

QStringList ids(const QList<LiveTaskDetail>& tasks)
{
    QStringList result;
    for (const LiveTaskDetail& task : tasks)
        result.append(task.id);
    return result;
}

TEST(CompactTaskSnapshotTest, EmptyInput)
{
    const CompactTaskSnapshot snapshot({}, now);
    EXPECT_TRUE(snapshot.all.isEmpty() && snapshot.active.isEmpty() && snapshot.providers.isEmpty() &&
                snapshot.inspected.isEmpty());
}

TEST(CompactTaskSnapshotTest, GroupsByAgentAndInterleaves)
{
    LiveTaskDetail expired = runningTask(u"gone"_s, AgentProvider::claude, now - 60, now - 1);
    const QList<LiveTaskDetail> tasks{
        runningTask(u"x1"_s, AgentProvider::codex),  runningTask(u"o1"_s, AgentProvider::openCode),
        runningTask(u"c1"_s, AgentProvider::claude), expired,
        runningTask(u"x2"_s, AgentProvider::codex),  runningTask(u"c2"_s, AgentProvider::claude),
        runningTask(u"x3"_s, AgentProvider::codex)};
    const CompactTaskSnapshot snapshot(tasks, now);
    EXPECT_EQ(ids(snapshot.all), (QStringList{u"x1"_s, u"o1"_s, u"c1"_s, u"x2"_s, u"c2"_s, u"x3"_s}));
    EXPECT_EQ(ids(snapshot.active), (QStringList{u"c1"_s, u"x1"_s, u"o1"_s, u"c2"_s, u"x2"_s, u"x3"_s}));
    EXPECT_EQ(snapshot.inspected, snapshot.active);
    ASSERT_EQ(snapshot.providers.size(), 3);
    EXPECT_EQ(snapshot.providers[0].provider, AgentProvider::claude);
    EXPECT_EQ(ids(snapshot.providers[1].tasks), (QStringList{u"x1"_s, u"x2"_s, u"x3"_s}));
    EXPECT_EQ(snapshot.providers[2].provider, AgentProvider::openCode);
}

LiveTaskDetail evidence(std::optional<Instant> observed, std::optional<Instant> expires,
                        std::optional<Instant> lastActivity = std::nullopt)
{
    return evidenceTask(u"t"_s, AgentProvider::codex, observed, expires, lastActivity);
}

struct DeadlineCase
{
    const char* what;
    QList<LiveTaskDetail> tasks;
    std::optional<Instant> resources;
    double expectedOffset;
};

TEST(CompactPanelRefreshDeadlineTest, NextTable)
{
    const DeadlineCase cases[] = {
        {"nothing", {}, std::nullopt, 15},
        {"expiry 3 s ahead", {evidence(now - 10, now + 3)}, std::nullopt, 3.001},
        {"expiry just past", {evidence(now - 10, now - 0.001)}, std::nullopt, 15},
        {"observed 8 s ahead", {evidence(now + 8, now + 100)}, std::nullopt, 3},
        {"observed 12 s ahead", {evidence(now + 12, now + 100)}, std::nullopt, 7},
        {"last activity 9 s ahead", {evidence(std::nullopt, now + 100, now + 9)}, std::nullopt, 4},
        {"candidates beyond 15 s", {evidence(now + 30, now + 100)}, std::nullopt, 15},
        {"the earliest of several",
         {evidence(now - 10, now + 9), evidence(now - 10, now + 2)},
         std::nullopt,
         2.001},
        {"non-finite instants", {evidence(nan, HUGE_VAL, nan)}, std::nullopt, 15},
        {"sample 5 s ahead", {}, now + 5, 4},
        {"sample 5 s ago", {}, now - 5, 7.001},
        {"sample 20 s ago", {}, now - 20, 15},
        {"NaN sample", {}, nan, 15},
    };
    for (const DeadlineCase& item : cases)
        EXPECT_NEAR(CompactPanelRefreshDeadline::next(item.tasks, item.resources, now) - now,
                    item.expectedOffset, 1e-6)
            << item.what;
}

TEST(CompactPanelRefreshDeadlineTest, QuotaResetTable)
{
    const struct
    {
        double reset;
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

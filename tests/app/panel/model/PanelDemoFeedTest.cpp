/*
 * Checks how PanelDemoFeed::fill turns sessions, usage snapshots and records into panel store
 * state, and that it takes only items flagged as demo. The first test fills a state from the
 * fixtures and carries it on into CompactPanelContent, so the result is also checked as the hover
 * preview reads it. The second clears the flag on the same fixtures and expects nothing to come
 * through.
 */
#include "app/panel/PanelDemoFeed.h"

#include "app/panel/CompactPanelContent.h"
#include "app/panel/HoverPreview.h"
#include "core/demo/DemoFixtures.h"

#include <gtest/gtest.h>

namespace panelDemoFeedTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

// The same instant goes to the fixtures and to fill(), so the ages of the examples do not depend
// on when the test runs.
constexpr Instant now = 786000000;

// Keeps the list's order, so comparing ids checks sorting as well as membership.
QStringList idsOf(const QList<LiveTaskDetail>& tasks)
{
    QStringList ids;
    for (const LiveTaskDetail& task : tasks)
        ids.append(task.id);
    return ids;
}

// With nothing real to show, the panel shows the examples the workbench shows: their tasks with
// their phases, their quota and their open records.
TEST(PanelDemoFeedTest, TheExamplesDemonstrateThePanel)
{
    PanelStoreState state;
    state.showingDemoData = true;
    PanelDemoFeed::fill(state, DemoFixtures::sessions(now), DemoFixtures::usage(now),
                        DemoFixtures::records(now), now);

    EXPECT_EQ(idsOf(state.liveTasks), QStringList({u"demo-article"_s, u"demo-website"_s, u"demo-video"_s,
                                                   u"demo-travel"_s, u"demo-study"_s, u"demo-notes"_s}))
        << "running first, then newest first";
    // The positions follow the order checked above: index 2 is demo-video and index 3 is
    // demo-travel.
    EXPECT_EQ(state.liveTasks.at(0).phase, SessionPhase::running);
    EXPECT_EQ(state.liveTasks.at(2).phase, SessionPhase::waitingForUser);
    EXPECT_EQ(state.liveTasks.at(3).phase, SessionPhase::waitingForApproval);

    ASSERT_EQ(state.overview.size(), 1) << "only Codex has running examples";
    EXPECT_EQ(state.overview.first().provider, AgentProvider::codex);
    // The quota is optional and has to be present before it is dereferenced below.
    ASSERT_TRUE(state.overview.first().quota);
    EXPECT_EQ(state.overview.first().quota->windows.size(), 2);

    QStringList records;
    for (const ContinuityRecord& record : state.dueRecords)
        records.append(record.id);
    EXPECT_EQ(records, QStringList({u"demo-record-video"_s, u"demo-record-study"_s, u"demo-record-album"_s}))
        << "the parked record is not waiting";
    // The count is a field of its own beside the list and has to agree with the three records in
    // it.
    EXPECT_EQ(state.dueRecordCount, 3);

    CompactPanelContent content;
    content.store = state;
    content.tasks = CompactPanelContent::snapshot(state);
    content.providers = state.overview;
    content.phase = LuneCompactPhase::Preview;
    // Of the six live tasks only two count as active: demo-video and demo-travel, which wait for
    // the user or for approval, are left out.
    EXPECT_EQ(idsOf(content.activeTasks()), QStringList({u"demo-article"_s, u"demo-website"_s}));
    EXPECT_TRUE(HoverPreview::currentQuota(content, LuneUIConfiguration{}));
}

TEST(PanelDemoFeedTest, RealItemsAreNotExamples)
{
    // Only the flag differs from the first test's input, so the empty lists can be put down to
    // isDemo alone. Each of the three inputs has its own list to check, which exposes a filter
    // missing from just one of them.
    QList<AgentSession> sessions = DemoFixtures::sessions(now);
    for (AgentSession& session : sessions)
        session.isDemo = false;
    QList<UsageSnapshot> usage = DemoFixtures::usage(now);
    for (UsageSnapshot& snapshot : usage)
        snapshot.isDemo = false;
    QList<ContinuityRecord> records = DemoFixtures::records(now);
    for (ContinuityRecord& record : records)
        record.isDemo = false;
    PanelStoreState state;
    PanelDemoFeed::fill(state, sessions, usage, records, now);
    EXPECT_TRUE(state.liveTasks.isEmpty());
    EXPECT_TRUE(state.overview.isEmpty());
    EXPECT_TRUE(state.dueRecords.isEmpty());
}

} // namespace

} // namespace panelDemoFeedTest

/*
 * Checks the demo sessions, usage snapshots and continuity records that DemoFixtures builds for a
 * given instant and the current interface language. The tests ask for them with one fixed now, so
 * times can be compared exactly. A test that depends on wording opens a ScopedLanguage first, and
 * the texts must be built while it is in scope. allTexts flattens all three kinds of fixture into
 * one list for the language test, and the record test looks its source IDs up among the sessions.
 */
#include "core/demo/DemoFixtures.h"

#include "tests/core/localization/ChineseText.h"
#include "tests/core/storage/ScopedLanguage.h"

#include <QSet>
#include <gtest/gtest.h>

namespace demoFixturesTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

// A quarter has an exact binary form, so now - 1080 or now + 86400 carries no rounding error and
// EXPECT_EQ can compare it.
constexpr Instant now = 800000000.25;

// Every text of every fixture, as the views would show it.
QStringList allTexts()
{
    // The fixtures are built during this call, so the caller must already have set the language. A
    // new visible text field has to be added here by hand, or the English check will not see it.
    QStringList texts;
    for (const auto& session : DemoFixtures::sessions(now)) {
        texts << session.title << session.projectName << session.summary
              << session.nextStep.value_or(QString());
        for (const auto& step : session.steps)
            texts << step.title;
        for (const auto& message : session.messages)
            texts << message.text;
        for (const auto& artifact : session.artifacts)
            texts << artifact.name << artifact.detail;
    }
    for (const auto& usage : DemoFixtures::usage(now)) {
        texts << usage.accountLabel;
        for (const auto& window : usage.windows)
            texts << window.label;
    }
    for (const auto& record : DemoFixtures::records(now))
        texts << record.title << record.goal << record.lastProgress << record.decisions
              << record.pendingItems;
    return texts;
}

TEST(DemoFixtures, SessionsAreDistinctDemoSessionsBuiltAfresh)
{
    ScopedLanguage chinese(LuneLanguage::simplifiedChinese);
    const auto sessions = DemoFixtures::sessions(now);
    ASSERT_FALSE(sessions.isEmpty());
    QSet<QString> ids;
    QList<SessionPhase> phases;
    for (const auto& session : sessions) {
        SCOPED_TRACE(session.id.toStdString());
        ids.insert(session.id);
        phases.append(session.phase);
        EXPECT_TRUE(session.id.startsWith(u"demo-"_s));
        EXPECT_TRUE(session.isDemo);
        EXPECT_EQ(session.evidence, EvidenceKind::agentReported);
        EXPECT_FALSE(session.workspaceKey);
        EXPECT_FALSE(session.workspacePath);
        ASSERT_FALSE(session.messages.isEmpty());
        EXPECT_EQ(session.messages.last().date, session.updatedAt);
        EXPECT_LT(session.updatedAt, now);
    }
    // A set drops duplicates, so a repeated ID would leave it smaller than the list.
    EXPECT_EQ(ids.size(), sessions.size());
    // The demo shows every state a session can be in but failure.
    for (const SessionPhase phase : allCases<SessionPhase>())
        EXPECT_EQ(phases.contains(phase), phase != SessionPhase::failed) << rawValue(phase);
    // Whole sessions are compared, so nothing in them may vary from call to call, such as a random
    // ID or the real clock.
    EXPECT_EQ(DemoFixtures::sessions(now), sessions);
    EXPECT_EQ(sessions.first().title, u"第一期 AI 工具体验视频"_s);
    EXPECT_EQ(sessions.first().updatedAt, now - 1080);
}

TEST(DemoFixtures, EveryTextFollowsTheInterfaceLanguage)
{
    {
        // The inner block ends the English scope before the Chinese one opens.
        ScopedLanguage english(LuneLanguage::english);
        EXPECT_EQ(DemoFixtures::sessions(now).first().title, u"Episode 1: Trying AI tools"_s);
        for (const auto& text : allTexts())
            EXPECT_FALSE(hasChinese(text)) << "not in the English catalog: " << text.toStdString();
    }
    ScopedLanguage chinese(LuneLanguage::simplifiedChinese);
    EXPECT_EQ(DemoFixtures::sessions(now).first().title, u"第一期 AI 工具体验视频"_s);
}

TEST(DemoFixtures, UsageResetsLieAheadAndUpdatesBehind)
{
    const auto usage = DemoFixtures::usage(now);
    ASSERT_EQ(usage.size(), 2);
    EXPECT_EQ(usage[0].provider, AgentProvider::codex);
    EXPECT_EQ(usage[1].provider, AgentProvider::claude);
    for (const auto& snapshot : usage) {
        SCOPED_TRACE(snapshot.provider.rawValue().toStdString());
        EXPECT_TRUE(snapshot.isDemo);
        EXPECT_LT(snapshot.updatedAt, now);
        EXPECT_EQ(snapshot.dailyHistory.size(), 7);
        EXPECT_EQ(snapshot.dailyTokens, snapshot.dailyHistory.last());
        EXPECT_FALSE(snapshot.tokenHistory);
        ASSERT_EQ(snapshot.windows.size(), 2);
        for (const auto& window : snapshot.windows) {
            // A missing reset time counts as 0, which lies before now, so it fails too.
            EXPECT_GT(window.resetsAt.value_or(0), now);
            // Any one of the three being set fails this.
            EXPECT_FALSE(window.remainingAmount || window.totalAmount || window.amountUnit);
        }
    }
}

TEST(DemoFixtures, RecordsOpenOntoDemoSessionsAndOnlyTheSnoozedOneReminds)
{
    QSet<QString> sessionIDs;
    for (const auto& session : DemoFixtures::sessions(now))
        sessionIDs.insert(session.id);
    const auto records = DemoFixtures::records(now);
    // Without this flag the test would also pass if no record were snoozed, since the loop only
    // checks that state and reminder agree.
    bool reminding = false;
    for (const auto& record : records) {
        SCOPED_TRACE(record.id.toStdString());
        EXPECT_TRUE(record.isDemo);
        EXPECT_EQ(record.savedAt, record.lastProgressAt);
        EXPECT_LT(record.savedAt, now);
        EXPECT_FALSE(record.sourceSessionIDs.isEmpty());
        for (const auto& id : record.sourceSessionIDs)
            EXPECT_TRUE(sessionIDs.contains(id)) << id.toStdString();
        EXPECT_EQ(record.remindAt.has_value(), record.state == ContinuityRecord::State::snoozed);
        if (record.remindAt) {
            reminding = true;
            EXPECT_EQ(*record.remindAt, now + 86400);
        }
    }
    EXPECT_TRUE(reminding);
}

} // namespace

} // namespace demoFixturesTest

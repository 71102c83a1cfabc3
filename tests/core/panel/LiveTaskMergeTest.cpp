#include "core/panel/LiveTaskDetail.h"
#include "tests/core/json/QStringPrinter.h"
#include "tests/core/model/SharedLanguage.h"
#include "tests/core/panel/PanelTaskFixtures.h"

#include <gtest/gtest.h>

namespace liveTaskMergeTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

constexpr Instant now = panelNow;
const QString harnessA = u"local-directory:deepseek-harness:A"_s;
const QString harnessB = u"local-directory:deepseek-harness:B"_s;
const QString codexID = u"codex-live:019a2b3c-4d5e-6f70-8192-a3b4c5d6e7f8"_s;

// The merge's arguments, with only what a case needs filled in.
struct MergeInput
{
    QList<AgentSession> sessions;
    QHash<QString, CodexActivitySnapshot> activities;
    QHash<QString, CodexModelConfiguration> configurations;
    QHash<QString, WorkBuddyActivitySnapshot> workBuddy;
    QList<AgentHookSessionObservation> hooks;
    std::optional<OpenCodeActivityEvidence> openCode;
    std::optional<DeepSeekHarnessActivityEvidence> harness;

    QList<LiveTaskDetail> make() const
    {
        return LiveTaskDetail::make(sessions, activities, configurations, workBuddy, hooks, openCode,
                                    harness);
    }
};

class LiveTaskMergeTest : public ::testing::Test
{
protected:
    SharedLanguage m_language{LuneLanguage::simplifiedChinese};
};

AgentHookSessionObservation observation(std::string id, AgentHookProvider provider, SessionPhase phase)
{
    AgentHookSessionObservation result;
    result.id = std::move(id);
    result.provider = provider;
    result.phase = phase;
    result.receivedAt = now - 2;
    result.expiresAt = now + 60;
    return result;
}

TEST_F(LiveTaskMergeTest, NothingInNothingOut)
{
    EXPECT_TRUE(MergeInput{}.make().isEmpty());
}

TEST_F(LiveTaskMergeTest, HarnessRowsAndRunningRows)
{
    MergeInput input;
    input.sessions = {panelSession(harnessA, AgentProvider::deepSeekHarness)};
    input.harness = DeepSeekHarnessActivityEvidence{now - 1, {harnessA, harnessB}, {harnessA}};

    const auto rows = input.make();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].id, harnessA);
    EXPECT_EQ(rows[0].phase, SessionPhase::running);
    EXPECT_EQ(rows[0].expiresAt, now + 39);
    EXPECT_EQ(rows[0].evidenceLabel, u"DSH 本机服务状态 · 只读"_s);
    EXPECT_EQ(rows[1].id, harnessB);
    EXPECT_EQ(rows[1].title, u"DSH 运行中的会话"_s);
    EXPECT_EQ(rows[1].phase, SessionPhase::running);
    EXPECT_EQ(rows[1].sourceUpdatedAt, now - 1);
    EXPECT_EQ(rows[1].lastActivityAt, now - 1);

    for (const LiveTaskDetail& row : rows)
        EXPECT_EQ(row.phaseAt(now + 39), SessionPhase::unknown) << "40 s after the read nothing runs";

    input.harness->knownIDs.clear();
    const auto unknownSession = input.make();
    ASSERT_EQ(unknownSession.size(), 2) << "an unlisted session yields nothing, its running id a running row";
    EXPECT_EQ(unknownSession[0].title, u"DSH 运行中的会话"_s);
    EXPECT_EQ(unknownSession[1].title, u"DSH 运行中的会话"_s);
}

TEST_F(LiveTaskMergeTest, HookRows)
{
    MergeInput input;
    input.sessions = {panelSession(u"official-hook:one"_s, AgentProvider::claude),
                      panelSession(u"official-hook:two"_s, AgentProvider::claude),
                      panelSession(u"official-hook:three"_s, AgentProvider::qwenCode)};
    input.hooks = {observation("one", AgentHookProvider::claude, SessionPhase::waitingForUser),
                   observation("one", AgentHookProvider::claude, SessionPhase::running),
                   observation("two", AgentHookProvider::cursor, SessionPhase::running),
                   observation("three", AgentHookProvider::qwen, SessionPhase::running)};
    input.hooks[3].uncertainty = AgentHookObservationUncertainty::noRunSignal;

    const auto rows = input.make();
    ASSERT_EQ(rows.size(), 2) << "the session of another agent yields no row";
    const auto one =
        std::find_if(rows.cbegin(), rows.cend(), [](const auto& row) { return row.id.endsWith(u"one"_s); });
    ASSERT_NE(one, rows.cend());
    EXPECT_EQ(one->phase, SessionPhase::waitingForUser) << "the first observation decides";
    EXPECT_EQ(one->evidenceLabel, u"官方事件观测 · 只读"_s);
    const auto three =
        std::find_if(rows.cbegin(), rows.cend(), [](const auto& row) { return row.id.endsWith(u"three"_s); });
    ASSERT_NE(three, rows.cend());
    EXPECT_EQ(three->phase, SessionPhase::unknown) << "uncertain";
    EXPECT_EQ(three->runtimeObservedAt, now - 2);
    EXPECT_EQ(three->expiresAt, now + 60);
}

// A hook's row that landed on the row its agent's folder lists leaves that row with the hook's
// live phase: the panel shows it from the hook, once, and as strictly as a hook's own row.
TEST_F(LiveTaskMergeTest, TheRowAHookLandedOnIsObservedThroughIt)
{
    const QString source = u"0f8fad5b-d9cb-469f-a165-70867728950e"_s;
    const auto listed = [&](QString id, AgentProvider provider) {
        AgentSession session = panelSession(std::move(id), std::move(provider));
        session.sourceSessionID = source.toUpper();
        return session;
    };
    MergeInput input;
    input.sessions = {listed(u"local-directory:claude:a"_s, AgentProvider::claude),
                      listed(u"local-directory:claude:b"_s, AgentProvider::claude),
                      listed(u"local-directory:codebuddy:c"_s, AgentProvider::codeBuddy),
                      listed(u"local-directory:qwen-code:d"_s, AgentProvider::qwenCode)};
    input.hooks = {observation("claude:x", AgentHookProvider::claude, SessionPhase::running),
                   observation("qwen:x", AgentHookProvider::qwen, SessionPhase::waitingForUser)};
    for (auto& hook : input.hooks)
        hook.sourceSessionID = source.toStdString();

    const auto rows = input.make();
    ASSERT_EQ(rows.size(), 2) << "one row per observation; the other agent's session yields none";
    EXPECT_EQ(rows[0].id, u"local-directory:claude:a"_s);
    EXPECT_EQ(rows[0].phase, SessionPhase::running);
    EXPECT_EQ(rows[0].evidenceLabel, u"官方事件观测 · 只读"_s);
    EXPECT_EQ(rows[1].id, u"local-directory:qwen-code:d"_s);
    EXPECT_EQ(rows[1].phase, SessionPhase::waitingForUser);
    EXPECT_TRUE(rows[0].isServiceObserved());
    EXPECT_EQ(rows[0].phaseAt(now - 3), SessionPhase::unknown) << "no tolerance before the event";
    EXPECT_EQ(rows[0].phaseAt(now + 60), SessionPhase::unknown) << "none at its expiry";
}

TEST_F(LiveTaskMergeTest, SourcesWithoutEvidence)
{
    MergeInput input;
    input.sessions = {panelSession(u"opencode-official-1"_s, AgentProvider::openCode),
                      panelSession(u"workbuddy-local:1"_s, AgentProvider::workBuddy),
                      panelSession(codexID, AgentProvider::codex),
                      panelSession(u"codex-live:not-a-uuid"_s, AgentProvider::codex),
                      panelSession(u"local-directory:claude:1"_s, AgentProvider::claude)};
    AgentSession demo =
        panelSession(u"codex-live:019a2b3c-4d5e-6f70-8192-a3b4c5d6e7f9"_s, AgentProvider::codex);
    demo.isDemo = true;
    input.sessions.append(demo);
    input.configurations.insert(codexID, CodexModelConfiguration{u"gpt-5"_s, now - 50});

    const auto rows = input.make();
    ASSERT_EQ(rows.size(), 3);
    const QHash<QString, QString> labels{{u"opencode-official-1"_s, u"OpenCode 本机服务状态 · 只读"_s},
                                         {u"workbuddy-local:1"_s, u"已保存目录 · 尚无当前活动证据"_s},
                                         {codexID, u"尚无近期活动证据"_s}};
    for (const LiveTaskDetail& row : rows) {
        EXPECT_EQ(row.phase, SessionPhase::unknown) << row.id.toStdString();
        EXPECT_EQ(row.evidenceLabel, labels.value(row.id)) << row.id.toStdString();
        EXPECT_EQ(row.expiresAt, std::nullopt) << row.id.toStdString();
        EXPECT_EQ(row.lastActivityAt, std::nullopt) << row.id.toStdString();
    }
    const auto codex =
        std::find_if(rows.cbegin(), rows.cend(), [](const auto& row) { return row.id == codexID; });
    EXPECT_EQ(codex->model, u"gpt-5"_s);
    EXPECT_EQ(codex->modelSource, LiveTaskModelSource::directoryConfiguration);
    EXPECT_EQ(codex->modelReportedAt, now - 50);
    EXPECT_EQ(codex->summary, u"summary"_s);
}

TEST_F(LiveTaskMergeTest, ActivityModelBeatsConfiguration)
{
    MergeInput input;
    input.sessions = {panelSession(codexID, AgentProvider::codex)};
    input.configurations.insert(codexID, CodexModelConfiguration{u"gpt-5"_s, now - 50});
    CodexActivitySnapshot activity;
    activity.phase = SessionPhase::running;
    activity.observedAt = now - 1;
    activity.runtimeObservedAt = now - 1;
    activity.expiresAt = now + 60;
    activity.runStartedAt = now - 30;
    activity.model = u"gpt-5-codex"_s;
    activity.modelReportedAt = now - 3;
    activity.evidenceLabel = u"Codex"_s;
    input.activities.insert(codexID, activity);

    const auto rows = input.make();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].phase, SessionPhase::running);
    EXPECT_EQ(rows[0].model, u"gpt-5-codex"_s);
    EXPECT_EQ(rows[0].modelSource, LiveTaskModelSource::turnReport);
    EXPECT_EQ(rows[0].modelReportedAt, now - 3);
    EXPECT_EQ(rows[0].runStartedAt, now - 30);
    EXPECT_EQ(rows[0].evidenceLabel, u"Codex"_s);
}

TEST_F(LiveTaskMergeTest, WorkBuddyAndOpenCodeEvidence)
{
    MergeInput input;
    input.sessions = {panelSession(u"workbuddy-local:1"_s, AgentProvider::workBuddy),
                      panelSession(u"opencode-official-1"_s, AgentProvider::openCode)};
    WorkBuddyActivitySnapshot activity;
    activity.status = u"working"_s;
    activity.sourceUpdatedAt = now - 3;
    activity.observedAt = now - 1;
    activity.applicationLaunchedAt = now - 600;
    input.workBuddy.insert(u"workbuddy-local:1"_s, activity);
    input.openCode = OpenCodeActivityEvidence{now - 2, {{u"opencode-official-1"_s, SessionPhase::running}}};

    const auto rows = input.make();
    ASSERT_EQ(rows.size(), 2);
    for (const LiveTaskDetail& row : rows)
        EXPECT_EQ(row.phase, SessionPhase::running) << row.id.toStdString();
    const auto& workBuddy = rows[0].provider == AgentProvider::workBuddy ? rows[0] : rows[1];
    EXPECT_EQ(workBuddy.expiresAt, now + 9);
    EXPECT_EQ(workBuddy.modelReportedAt, now - 1) << "stamped also without a model";
    EXPECT_EQ(workBuddy.modelSource, std::nullopt);
    EXPECT_EQ(workBuddy.evidenceLabel, u"WorkBuddy 本机状态 · 只读"_s);
    const auto& openCode = rows[0].provider == AgentProvider::openCode ? rows[0] : rows[1];
    EXPECT_EQ(openCode.lastActivityAt, now - 2);
    EXPECT_EQ(openCode.expiresAt, now + 28);
}

// The merge decides once, without the time: at every instant a redraw may ask, a row reads what
// its evidence says then, also evidence dated ahead of the clock.
TEST_F(LiveTaskMergeTest, RowsReadAtAnyInstantWhatTheirEvidenceSaysThen)
{
    const auto workBuddy = [](const QString& status, Instant updated, std::optional<Instant> last) {
        WorkBuddyActivitySnapshot activity;
        activity.status = status;
        activity.sourceUpdatedAt = updated;
        activity.lastActivityAt = last;
        activity.observedAt = now;
        activity.applicationLaunchedAt = now - 600;
        return activity;
    };
    MergeInput input;
    input.workBuddy = {{u"workbuddy-local:now"_s, workBuddy(u"working"_s, now - 3, now - 2)},
                       {u"workbuddy-local:ahead"_s, workBuddy(u"working"_s, now - 3, now + 4)},
                       {u"workbuddy-local:done"_s, workBuddy(u"completed"_s, now + 2, std::nullopt)}};
    for (auto entry = input.workBuddy.cbegin(); entry != input.workBuddy.cend(); ++entry)
        input.sessions.append(panelSession(entry.key(), AgentProvider::workBuddy));
    input.sessions.append(panelSession(u"opencode-official-1"_s, AgentProvider::openCode));
    input.sessions.append(panelSession(u"official-hook:h"_s, AgentProvider::claude));
    input.openCode = OpenCodeActivityEvidence{now - 2, {{u"opencode-official-1"_s, SessionPhase::running}}};
    input.hooks = {observation("h", AgentHookProvider::claude, SessionPhase::waitingForUser)};

    const auto rows = input.make();
    ASSERT_EQ(rows.size(), 5);
    for (const LiveTaskDetail& row : rows) {
        for (Instant at = now - 8; at <= now + 70; at += 0.5) {
            SessionPhase expected = SessionPhase::unknown;
            if (row.provider == AgentProvider::workBuddy)
                expected = input.workBuddy.value(row.id).phase(at);
            else if (row.provider == AgentProvider::openCode)
                expected = input.openCode->phase(row.id, at);
            else if (at >= now - 2 && at < now + 60)
                expected = SessionPhase::waitingForUser;
            EXPECT_EQ(row.phaseAt(at), expected) << row.id.toStdString() << " at now + " << at - now;
        }
    }
}

TEST_F(LiveTaskMergeTest, RunningFirstThenRecentThenId)
{
    MergeInput input;
    input.sessions = {panelSession(u"official-hook:ended"_s, AgentProvider::claude, now),
                      panelSession(u"official-hook:b"_s, AgentProvider::claude, now - 600),
                      panelSession(u"official-hook:a"_s, AgentProvider::claude, now - 600),
                      panelSession(u"official-hook:old"_s, AgentProvider::claude, now - 3600)};
    input.hooks = {observation("ended", AgentHookProvider::claude, SessionPhase::turnEnded),
                   observation("b", AgentHookProvider::claude, SessionPhase::turnEnded),
                   observation("a", AgentHookProvider::claude, SessionPhase::turnEnded),
                   observation("old", AgentHookProvider::claude, SessionPhase::running)};
    for (auto& hook : input.hooks)
        hook.receivedAt = now - 7200;
    input.hooks[0].receivedAt = now - 1;

    QStringList ids;
    for (const LiveTaskDetail& row : input.make())
        ids.append(row.id);
    EXPECT_EQ(ids, (QStringList{u"official-hook:old"_s, u"official-hook:ended"_s, u"official-hook:a"_s,
                                u"official-hook:b"_s}));
}

} // namespace

} // namespace liveTaskMergeTest

/*
 * Checks how `LiveTaskDetail::make()` joins the known sessions with the evidence of several
 * sources into the panel's task rows. A test fills a `MergeInput`, picks the instant of the
 * decision and calls its `make()`; changing only that instant and calling again shows how the same
 * evidence ages. The cases cover which sessions yield a row, which phase, times, model and label
 * it gets, how long a decision holds and how rows are sorted. Evidence that has lapsed leaves the
 * row in place with an unknown phase.
 */
#include "core/panel/LiveTaskDetail.h"
#include "tests/core/json/QStringPrinter.h"
#include "tests/core/model/SharedLanguage.h"
#include "tests/core/panel/PanelTaskFixtures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace liveTaskMergeTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

constexpr Instant now = panelNow;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
const QString harnessA = u"local-directory:deepseek-harness:A"_s;
const QString harnessB = u"local-directory:deepseek-harness:B"_s;
// The part after the prefix has the form of a UUID, which the merge requires:
// `SourcesWithoutEvidence` shows that a Codex id without one yields no row.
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
    // The instant of the decision.
    Instant at = now;

    // Builds the rows anew from the current fields on each call, so a test may change `at` or a
    // single piece of evidence between two calls.
    QList<LiveTaskDetail> make() const
    {
        return LiveTaskDetail::make(sessions, activities, at, configurations, workBuddy, hooks, openCode,
                                    harness);
    }
};

class LiveTaskMergeTest : public ::testing::Test
{
protected:
    // Held for the whole test because titles and evidence labels are compared as Chinese text.
    SharedLanguage m_language{LuneLanguage::simplifiedChinese};
};

// Received 2 s before `now` and valid until 60 s after it, so it decides at `now` unless a test
// changes its times or marks it uncertain.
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
    // Read 1 s ago: A and B are running, but only A is known and has a session.
    input.harness = DeepSeekHarnessActivityEvidence{now - 1, {harnessA, harnessB}, {harnessA}};

    const auto rows = input.make();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].id, harnessA);
    EXPECT_EQ(rows[0].phase, SessionPhase::running);
    // The read at `now - 1` holds for 40 s.
    EXPECT_EQ(rows[0].expiresAt, now + 39);
    EXPECT_EQ(rows[0].evidenceLabel, u"DSH 本机服务状态 · 只读"_s);
    // B runs without a session to describe it, so it gets a row with a general title, and the
    // read's instant serves as its update and last activity.
    EXPECT_EQ(rows[1].id, harnessB);
    EXPECT_EQ(rows[1].title, u"DSH 运行中的会话"_s);
    EXPECT_EQ(rows[1].phase, SessionPhase::running);
    EXPECT_EQ(rows[1].sourceUpdatedAt, now - 1);
    EXPECT_EQ(rows[1].lastActivityAt, now - 1);

    EXPECT_EQ(rows[0].decidedUntil, now + 39) << "decided again when the evidence lapses";
    // The end of the window is excluded, so the very instant given by `decidedUntil` already reads
    // unknown. Both rows stay, and without a further deadline, as time alone can't bring the phase
    // back.
    input.at = now + 39;
    for (const LiveTaskDetail& row : input.make()) {
        EXPECT_EQ(row.phase, SessionPhase::unknown) << "40 s after the read nothing runs";
        EXPECT_EQ(row.decidedUntil, std::nullopt) << "only new evidence changes it";
    }
    input.at = now;

    // A's session no longer yields its own row, but its id is still in the running set, so it
    // comes back with the general title, like B.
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
    // An observation belongs to the session whose id is its own after the `official-hook:` prefix,
    // and the agent must match too. The first id is given twice with different phases, and the
    // second comes from Cursor while its session is Claude's.
    input.hooks = {observation("one", AgentHookProvider::claude, SessionPhase::waitingForUser),
                   observation("one", AgentHookProvider::claude, SessionPhase::running),
                   observation("two", AgentHookProvider::cursor, SessionPhase::running),
                   observation("three", AgentHookProvider::qwen, SessionPhase::running)};
    // The uncertainty overrides a running phase that is well within its time; the row still
    // carries the observation's times.
    input.hooks[3].uncertainty = AgentHookObservationUncertainty::noRunSignal;

    const auto rows = input.make();
    ASSERT_EQ(rows.size(), 2) << "the session of another agent yields no row";
    // Rows are looked up by id, so this test does not depend on how they are sorted.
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
    // Sessions as a folder lists them: their own ids do not match any hook's id, so only the
    // source session id can link the two.
    const auto listed = [&](QString id, AgentProvider provider) {
        AgentSession session = panelSession(std::move(id), std::move(provider));
        // Upper case here and lower case in the hooks, so the link is found only if the comparison
        // ignores case.
        session.sourceSessionID = source.toUpper();
        return session;
    };
    MergeInput input;
    // Both Claude sessions have the same source id, but one observation gives one row, for the
    // first of them. The CodeBuddy session has that id as well, yet no hook of its agent, so it
    // yields none.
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
    // One second before the hook was received. A Codex activity may be dated up to 5 s ahead; a
    // hook may not.
    input.at = now - 3;
    EXPECT_EQ(input.make()[0].phase, SessionPhase::unknown) << "no tolerance before the event";
    input.at = now + 60;
    EXPECT_EQ(input.make()[0].phase, SessionPhase::unknown) << "none at its expiry";
}

TEST_F(LiveTaskMergeTest, SourcesWithoutEvidence)
{
    MergeInput input;
    // The first three yield rows even without evidence. The Codex id that is no UUID and the
    // folder's Claude session without a hook yield none.
    input.sessions = {panelSession(u"opencode-official-1"_s, AgentProvider::openCode),
                      panelSession(u"workbuddy-local:1"_s, AgentProvider::workBuddy),
                      panelSession(codexID, AgentProvider::codex),
                      panelSession(u"codex-live:not-a-uuid"_s, AgentProvider::codex),
                      panelSession(u"local-directory:claude:1"_s, AgentProvider::claude)};
    // The id is well formed and differs from `codexID` in its last digit, so only the demo flag
    // can keep this session out.
    AgentSession demo =
        panelSession(u"codex-live:019a2b3c-4d5e-6f70-8192-a3b4c5d6e7f9"_s, AgentProvider::codex);
    demo.isDemo = true;
    input.sessions.append(demo);
    // A configuration supplies the model and when it was reported, but says nothing about
    // activity: the phase stays unknown.
    input.configurations.insert(codexID, CodexModelConfiguration{u"gpt-5"_s, now - 50});

    const auto rows = input.make();
    ASSERT_EQ(rows.size(), 3);
    // Each source words its missing evidence in its own way, so the labels are looked up by row id
    // instead of by position.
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
    // The configuration is present and usable, as in the test above, so the activity's model has
    // to replace it rather than fill a gap.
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
    // Model, source and report time change together; mixing them would date the turn's model by
    // the configuration's 50 s old instant.
    EXPECT_EQ(rows[0].modelSource, LiveTaskModelSource::turnReport);
    EXPECT_EQ(rows[0].modelReportedAt, now - 3);
    EXPECT_EQ(rows[0].runStartedAt, now - 30);
    EXPECT_EQ(rows[0].evidenceLabel, u"Codex"_s);
}

// One WorkBuddy session working, its activity read a second before `now`; decided at `at`.
MergeInput workBuddyInput(Instant at)
{
    MergeInput input;
    WorkBuddyActivitySnapshot activity;
    activity.status = u"working"_s;
    activity.sourceUpdatedAt = now - 3;
    // The 10 s that a WorkBuddy activity holds are counted from this read, not from the source's
    // update 2 s earlier.
    activity.observedAt = now - 1;
    activity.applicationLaunchedAt = now - 600;
    input.workBuddy.insert(u"workbuddy-local:1"_s, activity);
    input.sessions = {panelSession(u"workbuddy-local:1"_s, AgentProvider::workBuddy)};
    input.at = at;
    return input;
}

TEST_F(LiveTaskMergeTest, WorkBuddyAndOpenCodeEvidence)
{
    MergeInput input = workBuddyInput(now);
    input.sessions.append(panelSession(u"opencode-official-1"_s, AgentProvider::openCode));
    // Built directly with its read 2 s ago, so it holds until 28 s after `now`.
    input.openCode = OpenCodeActivityEvidence{now - 2, {{u"opencode-official-1"_s, SessionPhase::running}}};

    const auto rows = input.make();
    ASSERT_EQ(rows.size(), 2);
    for (const LiveTaskDetail& row : rows)
        EXPECT_EQ(row.phase, SessionPhase::running) << row.id.toStdString();
    // Both rows are running, so the sort may put either one first; each is picked by its provider.
    const auto& workBuddy = rows[0].provider == AgentProvider::workBuddy ? rows[0] : rows[1];
    // The read at `now - 1` plus 10 s.
    EXPECT_EQ(workBuddy.expiresAt, now + 9);
    EXPECT_EQ(workBuddy.modelReportedAt, now - 1) << "stamped also without a model";
    EXPECT_EQ(workBuddy.modelSource, std::nullopt);
    EXPECT_EQ(workBuddy.evidenceLabel, u"WorkBuddy 本机状态 · 只读"_s);
    const auto& openCode = rows[0].provider == AgentProvider::openCode ? rows[0] : rows[1];
    // OpenCode's evidence has only phases and the read's instant, so that instant stands in for
    // the last activity.
    EXPECT_EQ(openCode.lastActivityAt, now - 2);
    EXPECT_EQ(openCode.expiresAt, now + 28);
}

// Always running, so the phase in the row depends on the times alone. The instant checked against
// the clock falls back from the runtime observation to the last activity, and then to the read;
// leaving out the earlier ones brings the next into play.
CodexActivitySnapshot codexActivity(std::optional<Instant> runtimeObserved, std::optional<Instant> expires,
                                    std::optional<Instant> lastActivity = std::nullopt,
                                    Instant observed = now - 1)
{
    CodexActivitySnapshot activity;
    activity.phase = SessionPhase::running;
    activity.observedAt = observed;
    activity.runtimeObservedAt = runtimeObserved;
    activity.expiresAt = expires;
    activity.lastActivityAt = lastActivity;
    return activity;
}

// Pairs the activity with its session under the same id; without the session there would be no row
// to read the phase from.
MergeInput codexInput(CodexActivitySnapshot activity, Instant at = now)
{
    MergeInput input;
    input.sessions = {panelSession(codexID, AgentProvider::codex)};
    input.activities.insert(codexID, activity);
    input.at = at;
    return input;
}

// Overwrites the helper's default times, so a case can put the reception or the expiry right at
// the instant of the decision.
MergeInput hookInput(Instant receivedAt, Instant expiresAt, Instant at = now)
{
    MergeInput input;
    input.sessions = {panelSession(u"official-hook:h"_s, AgentProvider::claude)};
    input.hooks = {observation("h", AgentHookProvider::claude, SessionPhase::running)};
    input.hooks[0].receivedAt = receivedAt;
    input.hooks[0].expiresAt = expiresAt;
    input.at = at;
    return input;
}

// Both services are read at `now - 1` and differ in lifetime only: OpenCode's ends at `now + 29`,
// DSH's at `now + 39`. Any provider other than OpenCode is treated as DSH.
MergeInput serviceInput(AgentProvider provider, Instant at)
{
    MergeInput input;
    if (provider == AgentProvider::openCode) {
        input.sessions = {panelSession(u"opencode-official-1"_s, provider)};
        input.openCode =
            OpenCodeActivityEvidence{now - 1, {{u"opencode-official-1"_s, SessionPhase::running}}};
    } else {
        input.sessions = {panelSession(harnessA, provider)};
        input.harness = DeepSeekHarnessActivityEvidence{now - 1, {harnessA}, {harnessA}};
    }
    input.at = at;
    return input;
}

// One source of evidence with one session, so the single row shows that source's rule alone.
struct DecisionCase
{
    const char* what;
    MergeInput input;
    SessionPhase expected;
};

// Each evidence is decided by its own rule: a Codex activity by its snapshot's window (its
// expiry included, its reference falling back to the read), the others by their service windows.
TEST_F(LiveTaskMergeTest, EachEvidenceDecidesByItsOwnRule)
{
    const auto running = SessionPhase::running;
    const auto unknown = SessionPhase::unknown;
    // The pairs sit on both sides of a limit. Codex accepts a reference 5 s ahead but not 5.01 s,
    // and needs an expiry: none or NaN gives unknown, infinity never lapses. A hook ends at its
    // expiry and may not be dated ahead at all. WorkBuddy, read at `now - 1`, still runs at `now +
    // 9`, but no longer at 9.001; OpenCode and DSH stop exactly at their end.
    const DecisionCase cases[] = {
        {"codex without expiry", codexInput(codexActivity(now - 1, std::nullopt)), unknown},
        {"codex after expiry", codexInput(codexActivity(now - 1, now - 0.001)), unknown},
        {"codex at expiry", codexInput(codexActivity(now - 1, now)), running},
        {"codex observed 3 s ahead", codexInput(codexActivity(now + 3, now + 30)), running},
        {"codex observed 5 s ahead", codexInput(codexActivity(now + 5, now + 30)), running},
        {"codex observed 5.01 s ahead", codexInput(codexActivity(now + 5.01, now + 30)), unknown},
        {"codex with only its read", codexInput(codexActivity(std::nullopt, now + 30)), running},
        {"codex read 6 s ahead", codexInput(codexActivity(std::nullopt, now + 30, std::nullopt, now + 6)),
         unknown},
        {"codex last activity as reference", codexInput(codexActivity(std::nullopt, now + 30, now - 9)),
         running},
        {"codex at NaN", codexInput(codexActivity(now - 1, now + 30), nan), unknown},
        {"codex NaN expiry", codexInput(codexActivity(now - 1, nan)), unknown},
        {"codex infinite expiry", codexInput(codexActivity(now - 1, HUGE_VAL)), running},
        {"hook before expiry", hookInput(now - 1, now + 0.001), running},
        {"hook at expiry", hookInput(now - 1, now), unknown},
        {"hook received 3 s ahead", hookInput(now + 3, now + 30), unknown},
        {"hook at NaN", hookInput(now - 1, now + 30, nan), unknown},
        {"workbuddy at its lifetime's end", workBuddyInput(now + 9), running},
        {"workbuddy past it", workBuddyInput(now + 9.001), unknown},
        {"opencode at its lifetime's end", serviceInput(AgentProvider::openCode, now + 29), unknown},
        {"opencode before it", serviceInput(AgentProvider::openCode, now + 28.999), running},
        {"dsh at its lifetime's end", serviceInput(AgentProvider::deepSeekHarness, now + 39), unknown},
        {"dsh before its read", serviceInput(AgentProvider::deepSeekHarness, now - 1.001), unknown},
    };
    for (const DecisionCase& item : cases) {
        const auto rows = item.input.make();
        // Also holds for the unknown cases: evidence outside its window takes the phase away, not
        // the row.
        ASSERT_EQ(rows.size(), 1) << item.what;
        EXPECT_EQ(rows[0].phase, item.expected) << item.what;
    }
}

// Decided at any instant, a row says what its evidence says then, and holds it until its
// decidedUntil: no instant before that reads otherwise. Evidence dated ahead of the clock too.
TEST_F(LiveTaskMergeTest, EachDecisionHoldsUntilItsEvidenceSaysOtherwise)
{
    // Read at `now` in each case, so the three sessions differ only in status, source update and
    // last activity.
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
    // A WorkBuddy window opens 1 s before the latest of read, source update and last activity. For
    // the second session that is the activity at `now + 4`, hence `now + 3`; for the third the
    // update at `now + 2`, hence `now + 1`.
    input.workBuddy = {{u"workbuddy-local:now"_s, workBuddy(u"working"_s, now - 3, now - 2)},
                       {u"workbuddy-local:ahead"_s, workBuddy(u"working"_s, now - 3, now + 4)},
                       {u"workbuddy-local:done"_s, workBuddy(u"completed"_s, now + 2, std::nullopt)}};
    for (auto entry = input.workBuddy.cbegin(); entry != input.workBuddy.cend(); ++entry)
        input.sessions.append(panelSession(entry.key(), AgentProvider::workBuddy));
    input.sessions.append(panelSession(u"opencode-official-1"_s, AgentProvider::openCode));
    input.sessions.append(panelSession(u"official-hook:h"_s, AgentProvider::claude));
    input.sessions.append(panelSession(codexID, AgentProvider::codex));
    input.sessions.append(panelSession(harnessA, AgentProvider::deepSeekHarness));
    input.openCode = OpenCodeActivityEvidence{now - 2, {{u"opencode-official-1"_s, SessionPhase::running}}};
    input.hooks = {observation("h", AgentHookProvider::claude, SessionPhase::waitingForUser)};
    // Without a runtime observation the last activity at `now + 12` is the reference, and with 5 s
    // of tolerance the phase starts at `now + 7`, although the read was a second ago.
    input.activities.insert(codexID, codexActivity(std::nullopt, now + 50, now + 12));
    // Dated 3 s ahead, so at `now` itself this row is still unknown and has to turn to running
    // later without new evidence.
    input.harness = DeepSeekHarnessActivityEvidence{now + 3, {harnessA}, {harnessA}};

    // When each row's evidence says its phase, worked out by hand; unknown outside.
    struct Window
    {
        SessionPhase phase;
        Instant from;
        Instant to;
        bool toIncluded;
    };
    const QHash<QString, Window> windows{
        // Read at now: from a second before the read to 10 s after it, both included.
        {u"workbuddy-local:now"_s, {SessionPhase::running, now - 1, now + 10, true}},
        // Also from a second before its last activity.
        {u"workbuddy-local:ahead"_s, {SessionPhase::running, now + 3, now + 10, true}},
        // Also from a second before its source's update.
        {u"workbuddy-local:done"_s, {SessionPhase::turnEnded, now + 1, now + 10, true}},
        // Read at now - 2, for 30 s.
        {u"opencode-official-1"_s, {SessionPhase::running, now - 2, now + 28, false}},
        {u"official-hook:h"_s, {SessionPhase::waitingForUser, now - 2, now + 60, false}},
        // From 5 s before its last activity to its expiry, included.
        {codexID, {SessionPhase::running, now + 7, now + 50, true}},
        // Read at now + 3, for 40 s.
        {harnessA, {SessionPhase::running, now + 3, now + 43, false}},
    };
    // Works out the expected phase from the table alone, so the merge is not checked against its
    // own arithmetic.
    const auto expectedAt = [&](const LiveTaskDetail& row, Instant at) {
        const Window window = windows.value(row.id);
        const bool within = at >= window.from && (window.toIncluded ? at <= window.to : at < window.to);
        return within ? window.phase : SessionPhase::unknown;
    };
    // The sweep starts before the earliest window opens, at `now - 2`, and ends after the last one
    // closes, at `now + 60`. All bounds are whole seconds from `now`, so half-second steps meet
    // each bound as well as both sides of it.
    for (Instant at = now - 8; at <= now + 70; at += 0.5) {
        input.at = at;
        const auto rows = input.make();
        // The number of rows stays at seven throughout, also when no window is open.
        ASSERT_EQ(rows.size(), 7);
        for (const LiveTaskDetail& row : rows) {
            const std::string where = row.id.toStdString() + " at now + " + std::to_string(at - now);
            EXPECT_EQ(row.phase, expectedAt(row, at)) << where;
            // Without a deadline the phase must hold for good; `now + 80`, past the end of the
            // sweep, stands for that.
            const Instant until = row.decidedUntil.value_or(now + 80);
            // A deadline in the past would mean the decision was stale when made. One equal to
            // `at` is allowed, and then the loop below checks nothing.
            ASSERT_GE(until, at) << where;
            // The deadline itself is left out, since the phase may change right there. What is
            // checked is that no change comes earlier, because a reader who waits for
            // `decidedUntil` would miss it.
            for (Instant later = at; later < until && later <= now + 80; later += 0.25)
                EXPECT_EQ(expectedAt(row, later), row.phase) << where << ", still at now + " << later - now;
        }
    }
}

TEST_F(LiveTaskMergeTest, RunningFirstThenRecentThenId)
{
    MergeInput input;
    // The running session is given last and has the oldest instant, and b stands before a, so
    // neither input order nor recency alone yields the expected result.
    input.sessions = {panelSession(u"official-hook:ended"_s, AgentProvider::claude, now),
                      panelSession(u"official-hook:b"_s, AgentProvider::claude, now - 600),
                      panelSession(u"official-hook:a"_s, AgentProvider::claude, now - 600),
                      panelSession(u"official-hook:old"_s, AgentProvider::claude, now - 3600)};
    input.hooks = {observation("ended", AgentHookProvider::claude, SessionPhase::turnEnded),
                   observation("b", AgentHookProvider::claude, SessionPhase::turnEnded),
                   observation("a", AgentHookProvider::claude, SessionPhase::turnEnded),
                   observation("old", AgentHookProvider::claude, SessionPhase::running)};
    // Moves the receptions back before each session's own instant. The expiry stays at `now + 60`,
    // so the phases still hold.
    for (auto& hook : input.hooks)
        hook.receivedAt = now - 7200;
    // Makes this row the most recent by its hook as well as by its session, so it leads the ended
    // ones.
    input.hooks[0].receivedAt = now - 1;

    QStringList ids;
    for (const LiveTaskDetail& row : input.make())
        ids.append(row.id);
    // The running row leads in spite of its age, then comes the most recent one. Sessions a and b
    // agree in phase and in all their times, so the id decides between them.
    EXPECT_EQ(ids, (QStringList{u"official-hook:old"_s, u"official-hook:ended"_s, u"official-hook:a"_s,
                                u"official-hook:b"_s}));
}

} // namespace

} // namespace liveTaskMergeTest

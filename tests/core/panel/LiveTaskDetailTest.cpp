/*
 * Checks what a task row derives from its own fields, and the short-lived evidence of OpenCode's
 * activity. `elapsed()` works from the phase and the run's start and end, and `modelLabel()` from
 * the source of the model. `OpenCodeActivityEvidence::make()` filters a session list into phases
 * by id, stamped with the instant of the read. `phase()` then answers for an id only while that
 * read is fresh, and says unknown otherwise.
 */
#include "core/panel/LiveTaskDetail.h"

#include "tests/core/json/QStringPrinter.h"
#include "tests/core/model/SharedLanguage.h"
#include "tests/core/panel/PanelTaskFixtures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace liveTaskDetailTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

constexpr Instant now = panelNow;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(LiveTaskDetailTest, ElapsedFollowsTheRun)
{
    // One task is changed step by step, so each expectation rests on the fields set above it;
    // moving a step changes what the later ones test.
    LiveTaskDetail detail = runningTask(u"codex-live:1"_s, AgentProvider::codex);
    EXPECT_EQ(detail.elapsed(now), std::nullopt) << "no start";
    detail.runStartedAt = now - 59.9;
    EXPECT_NEAR(detail.elapsed(now).value(), 59.9, 1e-6);
    // Asked for 60 s before `now`, the start at 59.9 s before lies 0.1 s ahead, so there is no
    // elapsed time rather than a negative one.
    EXPECT_EQ(detail.elapsed(now - 60), std::nullopt) << "start in the future";
    // A run that waits for approval is still under way, so its time goes on counting.
    detail.phase = SessionPhase::waitingForApproval;
    EXPECT_TRUE(detail.elapsed(now));
    detail.phase = SessionPhase::turnEnded;
    EXPECT_EQ(detail.elapsed(now), std::nullopt) << "ended turn without an end";
    // The end lies 10.1 s before the start; the difference is held at zero instead of going
    // negative.
    detail.runEndedAt = now - 70;
    EXPECT_EQ(detail.elapsed(now), 0.0) << "end before start";
    // From 59.9 s ago to 9.9 s ago is 50 s, whatever instant is passed in.
    detail.runEndedAt = now - 9.9;
    EXPECT_NEAR(detail.elapsed(now).value(), 50.0, 1e-6);
    detail.expiresAt.reset();
    EXPECT_TRUE(detail.elapsed(now)) << "an ended run needs no fresh evidence";
}

TEST(LiveTaskDetailTest, ModelLabelNamesTheSource)
{
    SharedLanguage chinese(LuneLanguage::simplifiedChinese);
    // A task without a model source gets the same label as one whose turn reported the model; only
    // the directory's configuration is named differently.
    LiveTaskDetail detail;
    EXPECT_EQ(detail.modelLabel(), u"最近一轮模型"_s);
    detail.modelSource = LiveTaskModelSource::turnReport;
    EXPECT_EQ(detail.modelLabel(), u"最近一轮模型"_s);
    detail.modelSource = LiveTaskModelSource::directoryConfiguration;
    EXPECT_EQ(detail.modelLabel(), u"模型配置"_s);
    SharedLanguage english(LuneLanguage::english);
    EXPECT_EQ(detail.modelLabel(), u"Model configuration"_s);
}

// The provider is OpenCode for any id, so a case can vary the id, phase, provider or demo flag one
// at a time.
AgentSession openCodeSession(QString id, SessionPhase phase = SessionPhase::running)
{
    AgentSession session = panelSession(std::move(id), AgentProvider::openCode);
    session.phase = phase;
    return session;
}

TEST(OpenCodeActivityEvidenceTest, KeepsOfficialSessionsOfTheFirstHundred)
{
    QList<AgentSession> sessions;
    for (int index = 1; index <= 150; ++index)
        sessions.append(openCodeSession(u"other-%1"_s.arg(index)));
    // Index 119 is the 120th session. Its id has the right prefix, but `make()` looks at the first
    // hundred only.
    sessions[119] = openCodeSession(u"opencode-official-120"_s);
    EXPECT_TRUE(OpenCodeActivityEvidence::make(sessions, now).phases.isEmpty()) << "only the 120th qualifies";

    // Index 99 is the 100th session, the last one that counts. Its ended turn is kept under its id
    // but as unknown.
    sessions[99] = openCodeSession(u"opencode-official-100"_s, SessionPhase::turnEnded);
    sessions[98] = openCodeSession(u"opencode-official-99"_s);
    // The demo and the Claude session below both have the official prefix and stand within the
    // first hundred, so only the demo flag and the provider keep them out.
    AgentSession demo = openCodeSession(u"opencode-official-demo"_s);
    demo.isDemo = true;
    sessions[0] = demo;
    AgentSession claude = openCodeSession(u"opencode-official-claude"_s);
    claude.provider = AgentProvider::claude;
    sessions[1] = claude;
    const auto evidence = OpenCodeActivityEvidence::make(sessions, now);
    EXPECT_EQ(evidence.phases,
              (QHash<QString, SessionPhase>{{u"opencode-official-100"_s, SessionPhase::unknown},
                                            {u"opencode-official-99"_s, SessionPhase::running}}));
    EXPECT_EQ(evidence.expiresAt(), now + 30);
}

TEST(OpenCodeActivityEvidenceTest, OneIdTwiceIsUnknown)
{
    // Both entries say running, yet the id is ambiguous, so the agreement does not count.
    const auto evidence = OpenCodeActivityEvidence::make(
        {openCodeSession(u"opencode-official-1"_s), openCodeSession(u"opencode-official-1"_s)}, now);
    EXPECT_EQ(evidence.phases.value(u"opencode-official-1"_s), SessionPhase::unknown);
}

TEST(OpenCodeActivityEvidenceTest, PhaseHoldsThirtySeconds)
{
    const auto evidence = OpenCodeActivityEvidence::make({openCodeSession(u"opencode-official-1"_s)}, now);
    const auto id = u"opencode-official-1"_s;
    // The window includes the read's instant and excludes its end: 29.999 s later still holds, 30
    // s later does not. An instant before the read, NaN or an id that was not read gives unknown.
    EXPECT_EQ(evidence.phase(id, now), SessionPhase::running);
    EXPECT_EQ(evidence.phase(id, now + 29.999), SessionPhase::running);
    EXPECT_EQ(evidence.phase(id, now + 30), SessionPhase::unknown);
    EXPECT_EQ(evidence.phase(id, now - 0.001), SessionPhase::unknown);
    EXPECT_EQ(evidence.phase(id, nan), SessionPhase::unknown);
    EXPECT_EQ(evidence.phase(u"opencode-official-2"_s, now), SessionPhase::unknown);

    // A read made to last another time holds for that time.
    const auto shorter = OpenCodeActivityEvidence::make({openCodeSession(id)}, now, 12);
    // The third argument replaces the 30 s, with the same excluded end, on which `isFresh()`
    // agrees.
    EXPECT_EQ(shorter.phase(id, now + 11.999), SessionPhase::running);
    EXPECT_EQ(shorter.phase(id, now + 12), SessionPhase::unknown);
    EXPECT_FALSE(shorter.isFresh(now + 12));
}

} // namespace

} // namespace liveTaskDetailTest

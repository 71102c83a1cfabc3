#include "core/hooks/AgentHookSessionRow.h"

#include <gtest/gtest.h>

namespace ferrolune::agentHookSessionRowTest {
namespace {

using namespace Qt::StringLiterals;

AgentHookSessionObservation observation()
{
    AgentHookSessionObservation observed;
    observed.id = "claude:abc";
    observed.provider = AgentHookProvider::claude;
    observed.sourceSessionID = "0123456789abcdef";
    observed.phase = SessionPhase::running;
    observed.receivedAt = 1000;
    observed.expiresAt = 1060;
    return observed;
}

TEST(AgentHookSessionRow, CopiesTheObservation)
{
    const AgentSession row = agentHookSessionRow(observation());
    EXPECT_EQ(row.id, u"official-hook:claude:abc"_s);
    EXPECT_EQ(row.title, AgentProvider::claude.name() + u" · 0123456789ab"_s);
    EXPECT_EQ(row.provider, AgentProvider::claude);
    EXPECT_EQ(row.phase, SessionPhase::running);
    EXPECT_EQ(row.updatedAt, 1000);
    EXPECT_FALSE(row.isDemo);
    EXPECT_FALSE(row.nextStep);
    EXPECT_EQ(row.sourceSessionID, u"0123456789abcdef"_s);
}

// The merge shows unknown for a doubtful phase; the list and its "In progress" filter must too.
TEST(AgentHookSessionRow, AnUncertainPhaseIsUnknown)
{
    AgentHookSessionObservation doubtful = observation();
    doubtful.uncertainty = AgentHookObservationUncertainty::noRunSignal;
    const AgentSession row = agentHookSessionRow(doubtful);
    EXPECT_EQ(row.phase, SessionPhase::unknown);
    EXPECT_EQ(row.updatedAt, doubtful.receivedAt);
}

// A hook's row lands on the listed row of the same agent's session, whatever the letter case of
// the id; rows of other agents or of sessions nobody lists stay rows of their own.
TEST(AgentHookSessionRow, LandsOnTheRowOfTheSameAgentsSession)
{
    const QString id = u"0f8fad5b-d9cb-469f-a165-70867728950e"_s;
    const auto listed = [&](const AgentProvider& provider, std::optional<QString> source,
                            Instant updatedAt = 500) {
        AgentSession session;
        session.id = u"local-directory:"_s + provider.rawValue() + u':' + source.value_or(u"-"_s);
        session.title = u"Fix the build"_s;
        session.projectName = u"app"_s;
        session.provider = provider;
        session.updatedAt = updatedAt;
        session.sourceSessionID = std::move(source);
        return session;
    };
    AgentHookSessionObservation observed = observation();
    observed.id = "claude:" + id.toStdString();
    observed.sourceSessionID = id.toStdString();
    const AgentSession hook = agentHookSessionRow(observed);
    struct Case
    {
        const char* name;
        QList<AgentSession> sessions;
        qsizetype landsOn; // -1: the hook row stays a row of its own
    };
    const Case cases[] = {
        {"the same session", {listed(AgentProvider::claude, id)}, 0},
        {"its name in capitals", {listed(AgentProvider::claude, id.toUpper())}, 0},
        {"the first of two listings",
         {listed(AgentProvider::qoder, id), listed(AgentProvider::claude, id),
          listed(AgentProvider::claude, id)},
         1},
        {"another agent's session of that id", {listed(AgentProvider::codeBuddy, id)}, -1},
        {"a row that does not know its agent's id", {listed(AgentProvider::claude, std::nullopt)}, -1},
        {"another session", {listed(AgentProvider::claude, u"7c9e6679-7425-40de-944b-e07fc1f90ae7"_s)}, -1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        QList<AgentSession> sessions = test.sessions;
        const QList<AgentSession> unlanded = landAgentHookSessionRows(sessions, {hook});
        EXPECT_EQ(unlanded, test.landsOn < 0 ? QList<AgentSession>{hook} : QList<AgentSession>{});
        for (qsizetype index = 0; index < sessions.size(); ++index) {
            AgentSession expected = test.sessions.at(index);
            if (index == test.landsOn) {
                expected.phase = SessionPhase::running;
                expected.updatedAt = 1000;
            }
            EXPECT_EQ(sessions.at(index), expected) << index;
        }
    }

    // A listed session updated after the hook's event keeps its time.
    QList<AgentSession> later = {listed(AgentProvider::claude, id, 2000)};
    landAgentHookSessionRows(later, {hook});
    EXPECT_EQ(later.first().updatedAt, 2000);
    EXPECT_EQ(later.first().phase, SessionPhase::running);
}

// A notification names the hook's row; the row it landed on is found by the session it names.
TEST(AgentHookSessionRow, ARowIdNamesItsAgentsSession)
{
    EXPECT_EQ(agentHookRowSourceKey(u"official-hook:claude:ABC"_s),
              AgentSession::sourceKey(AgentProvider::claude, u"abc"_s));
    EXPECT_EQ(agentHookRowSourceKey(u"official-hook:qwen:a:b"_s),
              AgentSession::sourceKey(AgentProvider::qwenCode, u"a:b"_s));
    for (const QString& id :
         {u"local-directory:claude:abc"_s, u"official-hook:claude"_s, u"official-hook:qwen-code:a"_s})
        EXPECT_EQ(agentHookRowSourceKey(id), std::nullopt) << id.toStdString();
}

} // namespace
} // namespace ferrolune::agentHookSessionRowTest

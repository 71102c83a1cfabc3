#include "core/hooks/AgentHookSessionRow.h"

#include <gtest/gtest.h>

namespace ferrolune {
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

} // namespace
} // namespace ferrolune

/*
 * Checks how one read of agents turns into prefixed sets of known and running IDs, and how the
 * time of that read then decides whether phase may still report an agent as running.
 */
#include "core/harness/DeepSeekHarnessActivityEvidence.h"

#include <gtest/gtest.h>

namespace ferrolune::deepSeekHarnessActivityEvidenceTest {
using namespace Qt::StringLiterals;

namespace {

TEST(DeepSeekHarnessActivityEvidenceTest, runningNeedsAnAvailableAgentAndIdsCarryThePrefix)
{
    // Only a has both flags set, so b and c are known but not running. The second a folds into the
    // first because the IDs are sets.
    const DeepSeekHarnessActivityEvidence evidence(
        {{u"a"_s, true, true}, {u"b"_s, true, false}, {u"c"_s, false, true}, {u"a"_s, true, true}}, 100);
    const QString prefix = u"local-directory:deepseek-harness:"_s;
    EXPECT_EQ(evidence.knownIDs, (QSet<QString>{prefix + u"a"_s, prefix + u"b"_s, prefix + u"c"_s}));
    EXPECT_EQ(evidence.runningIDs, (QSet<QString>{prefix + u"a"_s}));
    EXPECT_TRUE(DeepSeekHarnessActivityEvidence({}, 1).knownIDs.isEmpty());
}

TEST(DeepSeekHarnessActivityEvidenceTest, isBelievedForFortySecondsFromTheRead)
{
    const DeepSeekHarnessActivityEvidence evidence({{u"a"_s, true, true}}, 1000);
    const QString running = u"local-directory:deepseek-harness:a"_s;
    struct Case
    {
        double offset;
        QString id;
        bool fresh;
        SessionPhase phase;
    };
    // The window is half open: for a read at 1000, 1039.9 is fresh but 1040 is not, nor is 999,
    // before the read. The last case is fresh but lacks the prefix, so its phase is unknown.
    for (const Case& each :
         {Case{0, running, true, SessionPhase::running}, Case{39.9, running, true, SessionPhase::running},
          Case{40, running, false, SessionPhase::unknown}, Case{-1, running, false, SessionPhase::unknown},
          Case{1, u"a"_s, true, SessionPhase::unknown}}) {
        EXPECT_EQ(evidence.isFresh(1000 + each.offset), each.fresh) << each.offset;
        EXPECT_EQ(evidence.phase(each.id, 1000 + each.offset), each.phase) << each.offset;
    }
    EXPECT_EQ(evidence.expiresAt(), 1040);
}

} // namespace
} // namespace ferrolune::deepSeekHarnessActivityEvidenceTest

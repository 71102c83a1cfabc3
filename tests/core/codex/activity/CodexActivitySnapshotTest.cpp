/*
 * These tests check three rules of CodexActivitySnapshot: how make fills in an expiry, for how
 * long phaseAt trusts the phase, and which differences hasSamePresentation overlooks. Instants are
 * given as bare numbers of seconds, which keeps the sums easy to follow. The snapshots are plain
 * values, changed field by field after make, and changing a time this way does not move the expiry
 * already set.
 */
#include "core/codex/activity/CodexActivitySnapshot.h"

#include "tests/core/json/QStringPrinter.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace codexActivitySnapshotTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

// The last activity is fixed at 100, so the filled-in expiry is 160 for the observation time used
// here.
CodexActivitySnapshot running(Instant observedAt)
{
    return CodexActivitySnapshot::make({.phase = SessionPhase::running,
                                        .lastActivityAt = 100,
                                        .observedAt = observedAt,
                                        .evidenceLabel = u"l"_s});
}

TEST(CodexActivitySnapshot, AnExpiryNotGivenFollowsThePhase)
{
    EXPECT_EQ(running(100).expiresAt, 160);
    // With no last activity given, the lease counts from the observation: 100 + 120 = 220. A
    // failed phase has the same lease as an ended turn.
    EXPECT_EQ(CodexActivitySnapshot::make({.phase = SessionPhase::turnEnded, .observedAt = 100}).expiresAt,
              220);
    EXPECT_EQ(CodexActivitySnapshot::make({.phase = SessionPhase::failed, .observedAt = 100}).expiresAt, 220);
    EXPECT_EQ(CodexActivitySnapshot::make({.phase = SessionPhase::unknown, .observedAt = 100}).expiresAt,
              std::nullopt);
    // A given expiry wins over the 160 that the phase would yield.
    EXPECT_EQ(
        CodexActivitySnapshot::make({.phase = SessionPhase::running, .observedAt = 100, .expiresAt = 101})
            .expiresAt,
        101);
}

TEST(CodexActivitySnapshot, ThePhaseHoldsUntilExpiryAndNotFarBeforeItsTime)
{
    auto snapshot = running(100);
    // Both ends are inclusive. The upper one is the expiry at 160, the lower one lies 5 s before
    // the activity at 100, so 95 still counts and 94.999 does not.
    const std::vector<std::pair<Instant, SessionPhase>> cases{{160, SessionPhase::running},
                                                              {160.001, SessionPhase::unknown},
                                                              {95, SessionPhase::running},
                                                              {94.999, SessionPhase::unknown}};
    for (const auto& [now, phase] : cases)
        EXPECT_EQ(snapshot.phaseAt(now), phase) << now;
    // The desktop's time comes first, then the last activity, then the observation.
    snapshot.runtimeObservedAt = 150;
    // The lower end is now 150 - 5 = 145. Judged by the last activity at 100, 144 would still be
    // running, so this shows which time is preferred.
    EXPECT_EQ(snapshot.phaseAt(144), SessionPhase::unknown);
    snapshot.runtimeObservedAt.reset();
    snapshot.lastActivityAt.reset();
    snapshot.observedAt = 130;
    // With the other two times gone, the observation at 130 sets the lower end to 125.
    EXPECT_EQ(snapshot.phaseAt(124), SessionPhase::unknown);
    EXPECT_EQ(snapshot.phaseAt(125), SessionPhase::running);
    snapshot.expiresAt.reset();
    // Without an expiry a running phase is not believed, even at the very moment of observation.
    EXPECT_EQ(snapshot.phaseAt(130), SessionPhase::unknown);
}

TEST(CodexActivitySnapshot, SamePresentationIgnoresTimesOfObservationAndExpiry)
{
    const auto base = CodexActivitySnapshot::make({.phase = SessionPhase::running,
                                                   .lastActivityAt = 100,
                                                   .observedAt = 100,
                                                   .evidenceLabel = u"l"_s,
                                                   .model = u"gpt-5"_s,
                                                   .modelReportedAt = 90,
                                                   .runStartedAt = 80,
                                                   .runtimeObservedAt = 100,
                                                   .turnID = u"a"_s});
    using Change = std::function<void(CodexActivitySnapshot&)>;
    // Each entry pairs one change with whether the presentation stays the same at 105. For the
    // runtime observation and the model report, only their presence counts, not their value. An
    // expiry of 300 changes nothing, but one of 104 has passed by 105, so that copy shows as
    // unknown while the base is still running.
    const std::vector<std::pair<Change, bool>> changes{
        {[](auto& s) { s.observedAt = 110; }, true},
        {[](auto& s) { s.expiresAt = 300; }, true},
        {[](auto& s) { s.runtimeObservedAt = 104; }, true},
        {[](auto& s) { s.modelReportedAt = 95; }, true},
        {[](auto& s) { s.runtimeObservedAt.reset(); }, false},
        {[](auto& s) { s.modelReportedAt.reset(); }, false},
        {[](auto& s) { s.expiresAt = 104; }, false},
        {[](auto& s) { s.lastActivityAt = 101; }, false},
        {[](auto& s) { s.evidenceLabel = u"m"_s; }, false},
        {[](auto& s) { s.turnID = u"b"_s; }, false},
        {[](auto& s) { s.runStartedAt.reset(); }, false},
        {[](auto& s) { s.runEndedAt = 105; }, false},
        {[](auto& s) { s.model = u"gpt-5-codex"_s; }, false},
        {[](auto& s) { s.phase = SessionPhase::turnEnded; }, false},
    };
    for (std::size_t index = 0; index < changes.size(); ++index) {
        // A fresh copy each time, so that each change is judged alone.
        auto other = base;
        changes[index].first(other);
        EXPECT_EQ(base.hasSamePresentation(other, 105), changes[index].second) << index;
        // The comparison must give the same answer from either side.
        EXPECT_EQ(other.hasSamePresentation(base, 105), changes[index].second) << index;
    }
}

} // namespace

} // namespace codexActivitySnapshotTest

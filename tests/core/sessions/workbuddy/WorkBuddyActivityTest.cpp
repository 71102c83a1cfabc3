/*
 * Pins how a WorkBuddyActivitySnapshot turns its status text and four times into a SessionPhase,
 * and how two snapshots compare. A running status counts only while the observation is fresh and
 * some activity falls after the application's launch. The times are small fixed numbers handed in
 * by the test, so the limits can be checked to the second without a clock.
 */
#include "core/sessions/workbuddy/WorkBuddyActivitySnapshot.h"

#include <gtest/gtest.h>

namespace ferrolune::workBuddyActivityTest {
using namespace Qt::StringLiterals;

namespace {

TEST(WorkBuddyActivityTest, PhaseFollowsTheStatusWhileTheObservationIsFresh)
{
    constexpr Instant launch = 1000;
    constexpr Instant observed = 2000;
    // The baseline is running: updated at 1900 and last active at 1990, both after the launch at
    // 1000 and before the observation at 2000. A changed outcome in a variant therefore comes from
    // the field it changes.
    const WorkBuddyActivitySnapshot working{u"Working"_s, 1900, 1990, std::nullopt, observed, launch};
    struct Row
    {
        const char* what;
        WorkBuddyActivitySnapshot snapshot;
        Instant now;
        SessionPhase expected;
    };
    // Changes a copy, so the shared baseline stays intact for the rows that follow.
    const auto with = [&](auto change) {
        WorkBuddyActivitySnapshot copy = working;
        change(copy);
        return copy;
    };
    // The age limit is inclusive: at 2010 the observation still counts, at 2011 it does not. A
    // clock one second behind the observation is tolerated, two seconds are not. One activity time
    // after the launch is enough: a last activity at 950 is too early for 1000, but the update at
    // 1900 carries the row.
    const Row rows[] = {
        {"working, observed 3 s ago", working, observed + 3, SessionPhase::running},
        {"observed 10 s ago", working, observed + 10, SessionPhase::running},
        {"observed 11 s ago", working, observed + 11, SessionPhase::unknown},
        {"observed 2 s ahead", working, observed - 2, SessionPhase::unknown},
        {"observed 1 s ahead", working, observed - 1, SessionPhase::running},
        {"no launch", with([](auto& s) { s.applicationLaunchedAt.reset(); }), observed,
         SessionPhase::unknown},
        {"activity before the launch", with([](auto& s) {
             s.sourceUpdatedAt = 900;
             s.lastActivityAt = 950;
         }),
         observed, SessionPhase::unknown},
        {"only the update after the launch", with([](auto& s) { s.lastActivityAt = 950; }), observed,
         SessionPhase::running},
        {"no last activity, update after the launch", with([](auto& s) { s.lastActivityAt.reset(); }),
         observed, SessionPhase::running},
        {"last activity ahead of now", with([](auto& s) { s.lastActivityAt = observed + 2; }), observed,
         SessionPhase::unknown},
        {"update ahead of now", with([](auto& s) { s.sourceUpdatedAt = observed + 2; }), observed,
         SessionPhase::unknown},
        {"planning", with([](auto& s) { s.status = u"planning"_s; }), observed, SessionPhase::running},
        {"RUNNING", with([](auto& s) { s.status = u"RUNNING"_s; }), observed, SessionPhase::running},
        {"completed", with([](auto& s) { s.status = u"completed"_s; }), observed, SessionPhase::turnEnded},
        {"Terminated before the launch", with([](auto& s) {
             s.status = u"Terminated"_s;
             s.lastActivityAt = 10;
         }),
         observed, SessionPhase::turnEnded},
        {"archived", with([](auto& s) { s.status = u"archived"_s; }), observed, SessionPhase::turnEnded},
        {"failed", with([](auto& s) { s.status = u"failed"_s; }), observed, SessionPhase::failed},
        {"error", with([](auto& s) { s.status = u"Error"_s; }), observed, SessionPhase::failed},
        {"empty", with([](auto& s) { s.status.clear(); }), observed, SessionPhase::unknown},
        {"idle", with([](auto& s) { s.status = u"idle"_s; }), observed, SessionPhase::unknown},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.snapshot.phase(row.now), row.expected) << row.what;
}

TEST(WorkBuddyActivityTest, SameSourceIgnoresOnlyTheObservationTime)
{
    const WorkBuddyActivitySnapshot base{u"working"_s, 10, 9, u"m"_s, 20, 5};
    WorkBuddyActivitySnapshot later = base;
    // Moving observedAt from 20 to 30 keeps the source the same but makes the snapshots unequal,
    // since equality includes it.
    later.observedAt = 30;
    EXPECT_TRUE(base.hasSameSource(later));
    EXPECT_NE(base, later);
    WorkBuddyActivitySnapshot otherModel = base;
    otherModel.model.reset();
    EXPECT_FALSE(base.hasSameSource(otherModel));
    WorkBuddyActivitySnapshot otherStatus = base;
    // The source comparison is case-sensitive, although phase() accepts RUNNING in capitals.
    otherStatus.status = u"Working"_s;
    EXPECT_FALSE(base.hasSameSource(otherStatus));
    // The observation at 20 plus the ten-second limit gives 30, the last second that still counts.
    EXPECT_EQ(base.expiresAt(), 30);
}

} // namespace
} // namespace ferrolune::workBuddyActivityTest

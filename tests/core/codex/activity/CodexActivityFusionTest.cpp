/*
 * Checks how a session log's snapshot and the desktop's snapshot are merged into one, and when the
 * log's state calls for a rearm. Two builders make the views around one fixed instant, with()
 * varies copies of them, and tables of named cases compare whole snapshots or a flag with the
 * results. The rule for which of two turns is newer has its own test.
 */
#include "core/codex/activity/CodexActivityFusion.h"

#include "tests/core/json/QStringPrinter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace codexActivityFusionTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

using Snapshot = CodexActivitySnapshot;
using Fusion = CodexActivityFusion;

// The instant is passed to merge and shouldRearm, so expiry is judged against 1000 and not against
// the real time.
constexpr Instant now = 1000;
const QString newTurn = u"新一轮实时状态尚未确认"_s;

// A session log's view: its own expiry, never a desktop observation.
Snapshot logged(const QString& turn, SessionPhase phase, std::optional<Instant> started)
{
    // runtimeObservedAt stays unset, which is how a log's view differs from the desktop's. The
    // last rearm case clears that field to turn a desktop view into one the desktop never gave.
    return Snapshot::make({.phase = phase,
                           .lastActivityAt = now - 1,
                           .observedAt = now,
                           .evidenceLabel = u"log"_s,
                           .model = u"log-model"_s,
                           .modelReportedAt = now - 2,
                           .runStartedAt = started,
                           .turnID = turn});
}

// The desktop's view: observed now, valid for 12 s, without model or start unless given.
Snapshot reported(const std::optional<QString>& turn, SessionPhase phase, std::optional<Instant> started = {})
{
    // The start also serves as the last activity, so a view made without one leaves both gaps for
    // merge to fill.
    return Snapshot::make({.phase = phase,
                           .lastActivityAt = started,
                           .observedAt = now,
                           .evidenceLabel = u"desktop"_s,
                           .expiresAt = now + 12,
                           .runStartedAt = started,
                           .runtimeObservedAt = now,
                           .turnID = turn});
}

// Works on a copy, so one base snapshot can serve several cases.
Snapshot with(Snapshot snapshot, const std::function<void(Snapshot&)>& change)
{
    change(snapshot);
    return snapshot;
}

struct MergeCase
{
    std::string name;
    std::optional<Snapshot> file;
    // Empty when the desktop is silent; merge then turns to previous and the log.
    std::optional<Snapshot> runtime;
    // The last publication. It can complete a desktop report of the same turn, and it stands in
    // for the desktop when that is silent.
    std::optional<Snapshot> previous;
    Snapshot expected;
};

TEST(CodexActivityFusion, MergesTheWitnesses)
{
    // B starts at 995 and A at 990, so the log's turn is later than deskA's. deskB gives no start
    // of its own.
    const auto logB = logged(u"B"_s, SessionPhase::running, now - 5);
    const auto deskA = reported(u"A"_s, SessionPhase::running, now - 10);
    const auto deskB = reported(u"B"_s, SessionPhase::running);
    const auto deskEndedB = reported(u"B"_s, SessionPhase::turnEnded);
    // Expected when the log knows a later turn than the desktop: the log's fields stay, but its
    // phase is not taken over as long as the desktop has not confirmed the turn.
    const auto unconfirmedB = with(logB, [](Snapshot& s) {
        s.phase = SessionPhase::unknown;
        s.expiresAt.reset();
        s.runtimeObservedAt = now;
        s.evidenceLabel = newTurn;
    });
    // Expected when both name turn B: the log fills in the start 995, the model with its report
    // time 998, and the activity 999. Phase, label and expiry remain the desktop's.
    const auto completedB = with(deskB, [](Snapshot& s) {
        s.runStartedAt = now - 5;
        s.model = u"log-model"_s;
        s.modelReportedAt = now - 2;
        s.lastActivityAt = now - 1;
    });
    const std::vector<MergeCase> cases{
        {"log shows a later turn", logB, deskA, std::nullopt, unconfirmedB},
        {"same turn, completed from the log", logB, deskB, std::nullopt, completedB},
        {"same turn, completed from the last publication",
         logged(u"C"_s, SessionPhase::running, std::nullopt), deskB, logB, completedB},
        {"the desktop's own model and later activity stay", logB,
         with(deskB,
              [](Snapshot& s) {
                  s.model = u"m"_s;
                  // Later than the log's 999, so this 1001 must survive the merge.
                  s.lastActivityAt = now + 1;
              }),
         std::nullopt,
         with(completedB,
              [](Snapshot& s) {
                  s.model = u"m"_s;
                  // The log's report time belongs to the log's model and must not be attached to
                  // the desktop's.
                  s.modelReportedAt.reset();
                  s.lastActivityAt = now + 1;
              })},
        {"an ended turn keeps the log's end and never expires",
         with(logB, [](Snapshot& s) { s.runEndedAt = now - 1; }), deskEndedB, std::nullopt,
         with(deskEndedB,
              [](Snapshot& s) {
                  s.runStartedAt = now - 5;
                  s.runEndedAt = now - 1;
                  s.model = u"log-model"_s;
                  s.modelReportedAt = now - 2;
                  s.lastActivityAt = now - 1;
                  // Replaces the desktop's 1012, so an ended turn does not decay to unknown after
                  // twelve seconds.
                  s.expiresAt = Fusion::distantFuture;
              })},
        {"a running report takes no end", with(logB, [](Snapshot& s) { s.runEndedAt = now - 1; }), deskB,
         std::nullopt, completedB},
        {"another turn gives no context", logged(u"C"_s, SessionPhase::running, std::nullopt), deskB,
         std::nullopt, deskB},
        {"an empty log turn is never newer", logged(QString(), SessionPhase::running, now), deskA,
         std::nullopt, deskA},
        {"no turn is newer than an empty one", logB, reported(QString(), SessionPhase::running), std::nullopt,
         reported(QString(), SessionPhase::running)},
        {"silent desktop, ended turn stays", logB, std::nullopt, deskEndedB,
         with(deskEndedB, [](Snapshot& s) { s.expiresAt = Fusion::distantFuture; })},
        {"silent desktop, running turn unknown", logB, std::nullopt, deskB,
         with(deskB,
              [](Snapshot& s) {
                  // Without the desktop nobody vouches that the turn still runs. The log's start
                  // and model are not filled in here, although it names the same turn.
                  s.phase = SessionPhase::unknown;
                  s.expiresAt.reset();
                  s.evidenceLabel = u"Codex 实时连接暂不可用"_s;
              })},
        {"silent desktop, the log started a later turn", logB, std::nullopt, deskA, unconfirmedB},
        {"silent desktop, a later turn id but no later start",
         logged(u"B"_s, SessionPhase::running, now - 10), std::nullopt,
         reported(u"A"_s, SessionPhase::turnEnded, now - 10),
         with(reported(u"A"_s, SessionPhase::turnEnded, now - 10),
              [](Snapshot& s) { s.expiresAt = Fusion::distantFuture; })},
        {"never reported, the log alone", logB, std::nullopt, logB, logB},
        {"never reported, an expired log decays", with(logB, [](Snapshot& s) { s.expiresAt = now - 1; }),
         std::nullopt, std::nullopt,
         with(logB,
              [](Snapshot& s) {
                  // 999 lies before now, so the phase falls to unknown while the old expiry, the
                  // label and the turn stay.
                  s.expiresAt = now - 1;
                  s.phase = SessionPhase::unknown;
              })},
        {"nothing at all", std::nullopt, std::nullopt, std::nullopt,
         Snapshot::make(
             {.phase = SessionPhase::unknown, .observedAt = now, .evidenceLabel = u"尚无运行状态信息"_s})},
    };
    for (const MergeCase& merge : cases) {
        SCOPED_TRACE(merge.name);
        // Whole snapshots are compared, so a field that merge changes beyond the expected ones
        // fails the case too.
        const Snapshot result = Fusion::merge(merge.file, merge.runtime, merge.previous, now);
        EXPECT_EQ(result, merge.expected);
    }
}

TEST(CodexActivityFusion, ATurnIsNewerOnlyWithNamesAndALaterStart)
{
    const auto turn = [](const QString& id, std::optional<Instant> started) {
        return logged(id, SessionPhase::running, started);
    };
    EXPECT_TRUE(Fusion::isNewerTurn(turn(u"B"_s, 2), turn(u"A"_s, 1)));
    // A known turn without a start does not stand in the way: a different, named turn that has a
    // start counts as newer.
    EXPECT_TRUE(Fusion::isNewerTurn(turn(u"B"_s, 2), turn(u"A"_s, std::nullopt)));
    // Equal starts are not enough; the start has to be strictly later.
    EXPECT_FALSE(Fusion::isNewerTurn(turn(u"B"_s, 1), turn(u"A"_s, 1)));
    // The candidate itself needs a start, or nothing shows that it came later.
    EXPECT_FALSE(Fusion::isNewerTurn(turn(u"B"_s, std::nullopt), turn(u"A"_s, 1)));
    EXPECT_FALSE(Fusion::isNewerTurn(turn(u"A"_s, 2), turn(u"A"_s, 1)));
    EXPECT_FALSE(Fusion::isNewerTurn(turn(QString(), 2), turn(u"A"_s, 1)));
    EXPECT_FALSE(Fusion::isNewerTurn(turn(u"B"_s, 2), turn(QString(), 1)));
    // logged() sets an ID in each call, if only an empty one, so a missing ID has to be made by
    // hand.
    auto unnamed = turn(u"A"_s, 1);
    unnamed.turnID.reset();
    EXPECT_FALSE(Fusion::isNewerTurn(turn(u"B"_s, 2), unnamed));
}

struct RearmCase
{
    std::string name;
    Snapshot file;
    // The view held so far, empty if there is none.
    std::optional<Snapshot> known;
    bool expected;
};

TEST(CodexActivityFusion, RearmsOnlyWhereTheDesktopLagsTheLog)
{
    const auto logB = logged(u"B"_s, SessionPhase::running, now - 5);
    // Only a running log rearms. For the same turn, a current desktop view blocks it and one that
    // expired at 999 does not. For another turn the log's start, 995, must be later than the known
    // one: 990 allows the rearm and 995 does not. A known turn with no start allows it as well.
    const std::vector<RearmCase> cases{
        {"no desktop view", logB, std::nullopt, true},
        {"the log is not running", logged(u"B"_s, SessionPhase::turnEnded, now - 5), std::nullopt, false},
        {"desktop ended the same turn", logB, reported(u"B"_s, SessionPhase::turnEnded), false},
        {"desktop failed the same turn", logB, reported(u"B"_s, SessionPhase::failed), false},
        {"desktop runs the same turn", logB, reported(u"B"_s, SessionPhase::running), false},
        {"desktop waits in the same turn", logB, reported(u"B"_s, SessionPhase::waitingForUser), false},
        {"desktop view of the same turn expired", logB,
         with(reported(u"B"_s, SessionPhase::running), [](Snapshot& s) { s.expiresAt = now - 1; }), true},
        {"the log started a later turn", logB, reported(u"A"_s, SessionPhase::running, now - 10), true},
        {"the log's other turn started no later", logB, reported(u"A"_s, SessionPhase::turnEnded, now - 5),
         false},
        {"an unnamed desktop turn started later", logB,
         with(reported(u"A"_s, SessionPhase::unknown, now), [](Snapshot& s) { s.turnID.reset(); }), false},
        {"other turn without a start, not live", logB, reported(u"A"_s, SessionPhase::turnEnded), true},
        {"ended turn the log reported, not the desktop", logB,
         with(reported(u"B"_s, SessionPhase::turnEnded), [](Snapshot& s) { s.runtimeObservedAt.reset(); }),
         true},
    };
    for (const RearmCase& rearm : cases) {
        SCOPED_TRACE(rearm.name);
        EXPECT_EQ(Fusion::shouldRearm(rearm.file, rearm.known, now), rearm.expected);
    }
    // Two empty IDs do not make the same turn, so the ended desktop view suppresses nothing.
    EXPECT_FALSE(Fusion::shouldSuppressSameTurnRearm(logged(QString(), SessionPhase::running, now),
                                                     reported(QString(), SessionPhase::turnEnded)));
}

} // namespace

} // namespace codexActivityFusionTest

/*
 * Checks the plan that re-arms sessions, the recovery delay and the text form of the health
 * values, without threads or sockets. Times are plain seconds passed in by the caller, so each
 * limit is tested just before and exactly at its value. In the plan, configure() records intents,
 * observed() may settle them, and take() hands out those that are due and forgets them.
 * dormantProbe() keeps its own timer and rotation.
 */
#include "core/codex/ipc/CodexRuntimeHealth.h"
#include "core/codex/ipc/CodexRuntimeRearmPlan.h"
#include "core/codex/ipc/CodexRuntimeRecoveryBackoff.h"
#include "tests/core/json/QStringPrinter.h"

#include <gtest/gtest.h>
#include <vector>

namespace codexRuntimeValuesTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

const QString a = u"codex-live:a"_s;
const QString b = u"codex-live:b"_s;
const QString c = u"codex-live:c"_s;

TEST(CodexRuntimeRearmPlan, RecordsWishesOnlyForDesiredSessionsAndKeepsTheirTime)
{
    CodexRuntimeRearmPlan plan;
    // Only b is both desired and wished for: a has no wish, and the wish for c is dropped because
    // c is not desired.
    plan.configure({a, b}, {b, c}, {}, 10);
    EXPECT_FALSE(plan.hasIntent(a));
    EXPECT_TRUE(plan.hasIntent(b));
    EXPECT_FALSE(plan.hasIntent(c));
    // Repeating a wish must not restart its grace, or a caller repeating it more often than every
    // two seconds would hold it back for good.
    plan.configure({a, b}, {b, c}, {}, 11);
    // The first time counts: at 12 the grace of the intent recorded at 10 has passed.
    EXPECT_EQ(plan.take({}, {b}, 12), QSet<QString>{b});

    plan.configure({a, b}, {b}, {}, 20);
    // A session that is no longer desired loses its intent.
    plan.configure({a}, {}, {}, 21);
    EXPECT_FALSE(plan.hasIntent(b));
}

TEST(CodexRuntimeRearmPlan, TheFeedResolvesAnIntentByANewTurnOrALivePhase)
{
    struct Case
    {
        const char* name;
        std::optional<QString> previousTurn;
        std::optional<QString> turn;
        SessionPhase phase;
        bool kept;
    };
    // With a known previous turn only a different, non-empty turn settles the intent, whatever the
    // phase. Without one the turn proves nothing, so the phase decides: running and waiting for
    // approval settle it, ended and unknown do not.
    const std::vector<Case> cases{
        {"same turn", u"t1"_s, u"t1"_s, SessionPhase::running, true},
        {"empty turn", u"t1"_s, u""_s, SessionPhase::running, true},
        {"no turn", u"t1"_s, std::nullopt, SessionPhase::running, true},
        {"new turn", u"t1"_s, u"t2"_s, SessionPhase::turnEnded, false},
        {"no previous, ended", std::nullopt, u"t1"_s, SessionPhase::turnEnded, true},
        {"no previous, unknown", std::nullopt, u"t1"_s, SessionPhase::unknown, true},
        {"no previous, approval", std::nullopt, u"t1"_s, SessionPhase::waitingForApproval, false},
        {"no previous, running", std::nullopt, u"t1"_s, SessionPhase::running, false},
    };
    for (const Case& test : cases) {
        CodexRuntimeRearmPlan plan;
        QHash<QString, QString> turns;
        if (test.previousTurn)
            turns.insert(a, *test.previousTurn);
        plan.configure({a}, {a}, turns, 0);
        plan.observed(a, test.turn, test.phase);
        // News about another session must leave the intent of this one alone.
        plan.observed(b, u"other"_s, SessionPhase::running);
        EXPECT_EQ(plan.hasIntent(a), test.kept) << test.name;
    }
}

TEST(CodexRuntimeRearmPlan, TakesFollowedSessionsAfterTheGraceAndTerminalOnesAtOnce)
{
    CodexRuntimeRearmPlan plan;
    plan.configure({a, b, c}, {a, b, c}, {}, 100);
    EXPECT_EQ(plan.take({}, {a}, 101.9), QSet<QString>{});
    // The grace is two seconds and the limit counts: 1.9 s was too early for a, 2.0 s is enough.
    // Session b is taken as a terminal one.
    EXPECT_EQ(plan.take({b}, {a}, 102.0), (QSet<QString>{a, b}));
    EXPECT_FALSE(plan.hasIntent(a));
    // Neither terminal nor followed: kept however old.
    EXPECT_EQ(plan.take({}, {}, 10'000), QSet<QString>{});
    EXPECT_TRUE(plan.hasIntent(c));
}

TEST(CodexRuntimeRearmPlan, ProbesOneDormantSessionEveryFiveMinutesInRotation)
{
    CodexRuntimeRearmPlan plan;
    // A set has no order, so getting a, b and c in turn shows that the plan sorts them.
    const QSet<QString> terminal{b, a, c};
    // The first call only starts the five minutes.
    EXPECT_EQ(plan.dormantProbe(terminal, 0), std::nullopt);
    EXPECT_EQ(plan.dormantProbe(terminal, 299.9), std::nullopt);
    EXPECT_EQ(plan.dormantProbe(terminal, 300), a);
    EXPECT_EQ(plan.dormantProbe(terminal, 599), std::nullopt);
    EXPECT_EQ(plan.dormantProbe(terminal, 600), b);
    EXPECT_EQ(plan.dormantProbe(terminal, 900), c);
    EXPECT_EQ(plan.dormantProbe(terminal, 1200), a);
    // An empty set stops the timer. It starts again at 1400, so the next probe is due at 1700 and
    // not at 1500, but the rotation still goes on from a to b.
    EXPECT_EQ(plan.dormantProbe({}, 1300), std::nullopt);
    EXPECT_EQ(plan.dormantProbe(terminal, 1400), std::nullopt);
    EXPECT_EQ(plan.dormantProbe(terminal, 1699), std::nullopt);
    EXPECT_EQ(plan.dormantProbe(terminal, 1700), b);
}

TEST(CodexRuntimeRecoveryBackoff, DoublesUpToThirtySecondsAndForgetsAfterAHealthyMinute)
{
    CodexRuntimeRecoveryBackoff backoff;
    std::vector<double> delays;
    for (int i = 0; i < 7; ++i)
        delays.push_back(backoff.recordFailure(10));
    // The first failure is retried at once, then the delay doubles from 2 s; 32 is cut to 30.
    EXPECT_EQ(delays, (std::vector<double>{0, 2, 4, 8, 16, 30, 30}));
    // Seven failures leave six: the count stops growing once the delay has reached its limit.
    EXPECT_EQ(backoff.failureCount, 6);

    backoff.markHealthy(100);
    // Only 59.9 s after the first healthy mark, so the failures are still remembered.
    backoff.markHealthy(159.9);
    EXPECT_EQ(backoff.failureCount, 6);
    EXPECT_EQ(backoff.recordFailure(159.9), 30);
    backoff.markHealthy(200);
    // The failure itself checks the healthy time, 260 - 200 = 60 s, and forgets the old count
    // before choosing its delay.
    EXPECT_EQ(backoff.recordFailure(260), 0);
    EXPECT_EQ(backoff.healthySince, std::nullopt);

    CodexRuntimeRecoveryBackoff healthy;
    healthy.recordFailure(0);
    healthy.recordFailure(0);
    healthy.markHealthy(10);
    // Here the second mark clears the count after a full minute, with no failure needed.
    healthy.markHealthy(70);
    EXPECT_EQ(healthy.failureCount, 0);
}

TEST(CodexRuntimeHealth, ReadsExactlyTheSixRawValues)
{
    EXPECT_EQ(enumFromRawValue<CodexRuntimeHealth>(u"stopped"), CodexRuntimeHealth::stopped);
    // Reading is case-sensitive.
    EXPECT_EQ(enumFromRawValue<CodexRuntimeHealth>(u"Stopped"), std::nullopt);
    for (const auto health : allCases<CodexRuntimeHealth>())
        EXPECT_EQ(enumFromRawValue<CodexRuntimeHealth>(rawValueString(health)), health);
    EXPECT_EQ(rawValueString(CodexRuntimeHealth::unsupported), u"unsupported"_s);
}

} // namespace

} // namespace codexRuntimeValuesTest

/*
 * Checks the hover logic of the compact panel as a state machine fed with pointer samples and
 * explicit times, so no clock or window is needed. Resting inside for 0.18 opens the preview,
 * staying outside for the exit delay returns to the resident phase, and a short window after
 * closing lets the pointer reopen it at once. Table cases replay whole sample sequences; the tests
 * after them inspect the fields and the sampling rate between steps.
 */
#include "app/shell/LuneCompactInteraction.h"

#include "app/shell/LuneCompactPresentation.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace ferrolune::luneCompactInteractionTest {
namespace {

using Phase = LuneCompactPhase;
using Result = std::optional<Phase>;

// One call of sample() and its answer. An empty expected value means that this sample changes no
// phase.
struct Sample
{
    bool inside;
    double now;
    Result expected;
};

struct Case
{
    // Becomes part of the test name, so it must be unique and consist of letters, digits or
    // underscores.
    const char* name;
    // With reset(..., true) the pointer is ignored until one sample outside: resting from 1.0 to
    // 3.0 opens nothing, but leaving at 0.3 and returning at 0.5 opens at 0.68.
    LuneCompactInteraction start;
    // A negative delay acts as zero: with -1 the first sample outside, at 2.0, already closes the
    // preview.
    double exitDelay;
    // Zero also drops a window that is still open: after closedAt(4.0) the sample at 4.1 starts an
    // ordinary dwell, which opens at 4.28.
    double closingDuration;
    std::vector<Sample> samples;
};

LuneCompactInteraction preview()
{
    return LuneCompactInteraction::reset(Phase::Preview, false);
}

// The state after closing at t with a duration of 0.3. The end is exclusive: closedAt(4.0) reopens
// at once at 4.29, while 4.30 only starts a dwell that ends at 4.48.
LuneCompactInteraction closedAt(double t)
{
    LuneCompactInteraction interaction;
    interaction.closingUntil = t + 0.3;
    return interaction;
}

class InteractionTable : public ::testing::TestWithParam<Case>
{};

TEST_P(InteractionTable, AnswersEachSample)
{
    // A copy, because the parameter is const and each sample builds on the state left by the one
    // before; the order within a case matters.
    LuneCompactInteraction interaction = GetParam().start;
    for (const Sample& sample : GetParam().samples) {
        EXPECT_EQ(
            interaction.sample(sample.inside, sample.now, GetParam().exitDelay, GetParam().closingDuration),
            sample.expected)
            << "at " << sample.now;
    }
}

// Times are chosen on the limits, and an interruption starts the count again. Leaving at 5.0 and
// returning at 5.2 cancels the exit, so leaving again at 5.3 closes at 5.3 + 0.25 = 5.55, not at
// 5.25.
INSTANTIATE_TEST_SUITE_P(
    Cases, InteractionTable,
    ::testing::Values(
        Case{"DwellOpensAtExactly018",
             {},
             0.25,
             0.3,
             {{true, 0.0, {}}, {true, 0.1, {}}, {true, 0.17, {}}, {true, 0.18, Phase::Preview}}},
        Case{"LeavingRestartsTheDwell",
             {},
             0.25,
             0.3,
             {{true, 0.0, {}},
              {false, 0.1, {}},
              {true, 0.5, {}},
              {true, 0.6, {}},
              {true, 0.68, Phase::Preview}}},
        Case{"ExitDelayClosesAtExactly025",
             preview(),
             0.25,
             0.3,
             {{false, 5.0, {}}, {false, 5.1, {}}, {false, 5.2, {}}, {false, 5.25, Phase::Resident}}},
        Case{"ComingBackCancelsTheExit",
             preview(),
             0.25,
             0.3,
             {{false, 5.0, {}},
              {true, 5.2, {}},
              {false, 5.3, {}},
              {false, 5.5, {}},
              {false, 5.55, Phase::Resident}}},
        Case{"NegativeDelayIsZero", preview(), -1, 0.3, {{false, 2.0, Phase::Resident}}},
        Case{"ClosingWindowReopensAtOnce", closedAt(4.0), 0.25, 0.3, {{true, 4.29, Phase::Preview}}},
        Case{"AfterTheClosingWindowTheDwellApplies",
             closedAt(4.0),
             0.25,
             0.3,
             {{true, 4.30, {}}, {true, 4.47, {}}, {true, 4.48, Phase::Preview}}},
        Case{"NoClosingDurationClearsTheWindow",
             closedAt(4.0),
             0.25,
             0,
             {{true, 4.1, {}}, {true, 4.2, {}}, {true, 4.28, Phase::Preview}}},
        Case{"SuppressedIgnoresResting",
             LuneCompactInteraction::reset(Phase::Resident, true),
             0.25,
             0.3,
             {{true, 1.0, {}}, {true, 2.0, {}}, {true, 3.0, {}}}},
        Case{"OneSampleOutsideLiftsSuppression",
             LuneCompactInteraction::reset(Phase::Resident, true),
             0.25,
             0.3,
             {{true, 0.2, {}}, {false, 0.3, {}}, {true, 0.5, {}}, {true, 0.68, Phase::Preview}}},
        Case{"ExpandedIgnoresEverything",
             LuneCompactInteraction::reset(Phase::Expanded, false),
             -1,
             0.3,
             {{true, 1.0, {}}, {true, 2.0, {}}, {false, 3.0, {}}, {false, 9.0, {}}}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(LuneCompactInteraction, ClosingByHoverOpensTheClosingWindow)
{
    LuneCompactInteraction interaction = preview();
    ASSERT_EQ(interaction.sample(false, 7.0, 0, 0.3), Phase::Resident);
    EXPECT_EQ(interaction.closingUntil, 7.3);
    // An open closing window alone needs no fast samples; only a running dwell or exit does.
    EXPECT_FALSE(interaction.wantsFastSampling());

    // 7.29 lies before 7.3, so no dwell is needed, and reopening uses the window up.
    ASSERT_EQ(interaction.sample(true, 7.29, 0, 0.3), Phase::Preview);
    EXPECT_EQ(interaction.closingUntil, std::nullopt);
}

TEST(LuneCompactInteraction, ExpandedOnlyClearsTheClosingWindow)
{
    LuneCompactInteraction interaction = closedAt(1.0);
    interaction.phase = Phase::Expanded;
    // 1.1 is inside the window up to 1.3, yet the expanded phase stays and no dwell starts, which
    // is why enteredAt remains empty.
    interaction.sample(true, 1.1, 0.25, 0);
    EXPECT_EQ(interaction.closingUntil, std::nullopt);
    EXPECT_EQ(interaction.phase, Phase::Expanded);
    EXPECT_FALSE(interaction.enteredAt);
}

TEST(LuneCompactInteraction, WantsFastSamplesWhileADwellOrExitRuns)
{
    LuneCompactInteraction interaction;
    interaction.sample(true, 1.0, 0.25, 0.3);
    EXPECT_TRUE(interaction.wantsFastSampling());
    // 0.2 after entering, past the 0.18 dwell, so the preview opens and nothing is left to time.
    // The next sample, outside, starts an exit due at 1.55.
    interaction.sample(true, 1.2, 0.25, 0.3);
    EXPECT_FALSE(interaction.wantsFastSampling());
    interaction.sample(false, 1.3, 0.25, 0.3);
    EXPECT_TRUE(interaction.wantsFastSampling());
}

TEST(LuneCompactPresentationValue, EqualOnlyWhenEveryFieldIs)
{
    const LuneCompactPresentationValue initial{Phase::Resident, 0, 180, 28};
    EXPECT_EQ(LuneCompactPresentationValue{}, initial);
    // Each line differs from the defaults in one field, so a field left out of the comparison
    // fails its own check. The extra parentheses keep the macro from splitting the braces at their
    // commas.
    EXPECT_NE((LuneCompactPresentationValue{Phase::Preview, 0, 180, 28}), initial);
    EXPECT_NE((LuneCompactPresentationValue{Phase::Resident, 1, 180, 28}), initial);
    EXPECT_NE((LuneCompactPresentationValue{Phase::Resident, 0, 184, 28}), initial);
    EXPECT_NE((LuneCompactPresentationValue{Phase::Resident, 0, 180, 38}), initial);
}

} // namespace
} // namespace ferrolune::luneCompactInteractionTest

/*
 * Builds usage snapshots by hand and checks the series a chart draws from them: which snapshots a
 * provider filter keeps, which dated points they give, the two totals and the chart maximum. A
 * snapshot's list of daily counts carries no dates, so they are counted back from the day of the
 * reading in the given calendar. A token history brings its own dates and takes the list's place.
 * The week used contains New York's clock change, so day steps of a fixed length would miss
 * midnight.
 */
#include "core/usage/UsageTrendSeries.h"

#include "core/json/InternetDateTime.h"

#include <gtest/gtest.h>
#include <limits>

namespace ferrolune::usageTrendSeriesTest {
namespace {

using namespace Qt::StringLiterals;

// The parse result is dereferenced directly, so pass only well-formed text.
Instant at(const char* text)
{
    return *InternetDateTime::parse(std::string_view(text));
}

const Calendar newYork{QTimeZone("America/New_York")};

// The last entry of history belongs to the local day of updatedAt, so changing that argument moves
// all the dates. By default this is 15 March in New York.
UsageSnapshot daily(const AgentProvider& provider, QList<std::int64_t> history,
                    std::optional<std::int64_t> today = std::nullopt,
                    Instant updatedAt = at("2025-03-15T14:30:00-04:00"))
{
    UsageSnapshot snapshot;
    snapshot.provider = provider;
    snapshot.dailyHistory = std::move(history);
    snapshot.dailyTokens = today;
    snapshot.updatedAt = updatedAt;
    return snapshot;
}

// Steps by calendar days, so entries stay at local midnight across the clock change if firstDay is
// one. From 9 March, which lasts 23 hours, adding 86400 seconds would give 01:00 on the 10th.
// Inputs run from 100 to 700, each with 10 output and 60 cached tokens.
TokenUsageHistory sevenDays(Instant firstDay)
{
    TokenUsageHistory history;
    for (int day = 0; day < 7; ++day)
        history.days.append({*newYork.addingDays(firstDay, day), 100 * (day + 1), 10, 60});
    return history;
}

QList<std::int64_t> tokensOf(const QList<UsageHistoryPoint>& points)
{
    QList<std::int64_t> tokens;
    for (const UsageHistoryPoint& point : points)
        tokens.append(point.tokens);
    return tokens;
}

TEST(UsageTrendSeriesTest, takesTheLastSevenDaysEndingOnTheDayOfTheReading)
{
    // Ten entries, one negative among the kept ones; New York moves its clocks on 9 March.
    const UsageSnapshot snapshot = daily(AgentProvider::kimiCode, {1, 2, 3, 4, 5, -6, 7, 8, 9, 10}, 10);
    const UsageTrendSeries series({snapshot}, UsageTrendSeries::allProviders, std::nullopt, newYork);
    const QList<UsageHistoryPoint> points = series.points();
    ASSERT_EQ(points.size(), 7);
    // The kept tail is 4, 5, -6, 7, 8, 9, 10. The negative entry becomes 0 but keeps its day, so
    // the total is 43 rather than 37.
    EXPECT_EQ(tokensOf(points), (QList<std::int64_t>{4, 5, 0, 7, 8, 9, 10}));
    EXPECT_EQ(points.front().date, at("2025-03-09T00:00:00-05:00"));
    EXPECT_EQ(points[1].date, at("2025-03-10T00:00:00-04:00"));
    EXPECT_EQ(points.back().date, at("2025-03-15T00:00:00-04:00"));
    EXPECT_EQ(series.historyTotal(), 43);
    EXPECT_EQ(series.dailyTotal(), 10);
}

TEST(UsageTrendSeriesTest, namesAPointByProviderAndUnixSeconds)
{
    // The seconds carry one decimal even when whole, so 1741996800 ends in .0.
    EXPECT_EQ((UsageHistoryPoint{instantFromUnix(1741996800), AgentProvider::codex, 5}.id()),
              QStringLiteral("codex-1741996800.0"));
    EXPECT_EQ((UsageHistoryPoint{instantFromUnix(1741996800.5), AgentProvider::kimiCode, 5}.id()),
              QStringLiteral("kimi-code-1741996800.5"));
}

TEST(UsageTrendSeriesTest, plotsTheTokenHistoryInsteadOfTheDailyList)
{
    UsageSnapshot codex = daily(AgentProvider::codex, {}, 5);
    codex.tokenHistory = sevenDays(at("2025-03-09T00:00:00-05:00"));
    UsageSnapshot both = codex;
    // This list would total 1998 if it were used; the expected 2870 is the sum of 110 to 710 from
    // the token history.
    both.dailyHistory = {999, 999};
    for (const UsageSnapshot& snapshot : {codex, both}) {
        const UsageTrendSeries series({snapshot}, UsageTrendSeries::allProviders, std::nullopt, newYork);
        // Input already holds the cached part: 100 + 10, not 170.
        EXPECT_EQ(tokensOf(series.points()), (QList<std::int64_t>{110, 210, 310, 410, 510, 610, 710}));
        EXPECT_EQ(series.points().front().date, at("2025-03-09T00:00:00-05:00"));
    }
    // With no daily list a token history gives points but no seven-day total.
    EXPECT_EQ(UsageTrendSeries({codex}, UsageTrendSeries::allProviders).historyTotal(), std::nullopt);
    EXPECT_EQ(UsageTrendSeries({both}, UsageTrendSeries::allProviders, std::nullopt, newYork).historyTotal(),
              2870);
}

TEST(UsageTrendSeriesTest, choosesSnapshotsAndTotalsByTheProviderFilter)
{
    const UsageSnapshot codex = daily(AgentProvider::codex, {100, 2500, 0}, 40);
    const UsageSnapshot kimi =
        daily(AgentProvider::kimiCode, {7}, std::nullopt, at("2025-03-20T09:00:00-04:00"));
    const UsageSnapshot quotaOnly = daily(AgentProvider::workBuddy, {}, 3);
    struct Case
    {
        const char* name;
        QList<UsageSnapshot> snapshots;
        QString providerID;
        QList<AgentProvider> visible;
        qsizetype points;
        std::optional<std::int64_t> dailyTotal;
        std::optional<std::int64_t> historyTotal;
        double maximum;
    };
    // The expected maximum is 1.16 times the largest point: 2500 gives 2900, and having no points
    // gives 1.16. In the first case the daily total is empty because Kimi Code has no count for
    // today, and the snapshot without history is left out since others have one. When none has
    // one, it is kept.
    const Case cases[] = {
        {"snapshot order kept, later dates after",
         {codex, kimi, quotaOnly},
         u"all"_s,
         {AgentProvider::codex, AgentProvider::kimiCode},
         4,
         std::nullopt,
         2607,
         2900},
        {"one provider's own today", {codex, kimi}, u"codex"_s, {AgentProvider::codex}, 3, 40, 2600, 2900},
        {"unknown provider", {codex, kimi}, u"gemini"_s, {}, 0, std::nullopt, std::nullopt, 1.16},
        {"case-sensitive match", {codex}, u"Codex"_s, {}, 0, std::nullopt, std::nullopt, 1.16},
        {"no trend data keeps every snapshot",
         {quotaOnly},
         u"all"_s,
         {AgentProvider::workBuddy},
         0,
         3,
         std::nullopt,
         1.16},
        {"nothing at all", {}, u"all"_s, {}, 0, std::nullopt, std::nullopt, 1.16},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const UsageTrendSeries series(item.snapshots, item.providerID, std::nullopt, newYork);
        QList<AgentProvider> visible;
        for (const UsageSnapshot& snapshot : series.visibleSnapshots())
            visible.append(snapshot.provider);
        EXPECT_EQ(visible, item.visible);
        EXPECT_EQ(series.points().size(), item.points);
        EXPECT_EQ(series.dailyTotal(), item.dailyTotal);
        EXPECT_EQ(series.historyTotal(), item.historyTotal);
        EXPECT_DOUBLE_EQ(series.chartMaximum(), item.maximum);
    }
    // Codex's points come first although Kimi Code's day is later.
    const QList<UsageHistoryPoint> points = UsageTrendSeries({codex, kimi}, u"all"_s).points();
    EXPECT_EQ(points.back().provider, AgentProvider::kimiCode);
}

TEST(UsageTrendSeriesTest, selectsEveryPointOfTheHoveredLocalDay)
{
    const UsageSnapshot codex = daily(AgentProvider::codex, {1, 2, 3}, 3);
    const UsageSnapshot kimi = daily(AgentProvider::kimiCode, {4, 5}, 5);
    const auto selected = [&](std::optional<Instant> date) {
        return UsageTrendSeries({codex, kimi}, u"all"_s, date, newYork).selectedPoints();
    };
    // The lists end on 15 March, so the 14th holds 2 from Codex and 4 from Kimi Code. The second
    // hover is already 14 March in UTC, which shows that the day comes from the calendar passed
    // in.
    EXPECT_EQ(tokensOf(selected(at("2025-03-14T14:00:00-04:00"))), (QList<std::int64_t>{2, 4}));
    EXPECT_EQ(tokensOf(selected(at("2025-03-13T23:59:00-04:00"))), (QList<std::int64_t>{1}));
    EXPECT_TRUE(selected(std::nullopt).isEmpty());
}

TEST(UsageTrendSeriesTest, saturatesSumsInsteadOfWrapping)
{
    // Two of these already exceed the 64-bit range, where plain signed addition would be
    // undefined, so the sums must stop at the maximum.
    constexpr std::int64_t huge = std::numeric_limits<std::int64_t>::max() - 1;
    const UsageSnapshot first = daily(AgentProvider::codex, {huge, huge}, huge);
    const UsageSnapshot second = daily(AgentProvider::kimiCode, {huge}, huge);
    const UsageTrendSeries series({first, second}, u"all"_s);
    EXPECT_EQ(series.dailyTotal(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(series.historyTotal(), std::numeric_limits<std::int64_t>::max());
}

} // namespace
} // namespace ferrolune::usageTrendSeriesTest

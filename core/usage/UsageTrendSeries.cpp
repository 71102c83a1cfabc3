/*
 * Turns usage snapshots into the trend's points, axis maximum and totals. visibleSnapshots() makes
 * the selection, pointsOf() turns one snapshot into dated points, and points() joins them; the
 * other results build on these. Nothing is cached, so each call works the series out again from
 * the snapshots given at construction.
 */
#include "core/usage/UsageTrendSeries.h"

#include <algorithm>
#include <limits>

namespace ferrolune {

namespace {

constexpr qsizetype dailyHistoryDays = 7;

// Sums saturate rather than wrap: a corrupt count must not turn a total negative.
std::int64_t saturatingAdd(std::int64_t left, std::int64_t right)
{
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(left, right, &sum))
        return sum;
    // Two numbers overflow only when they have the same sign, so the sign of `right` alone tells
    // which limit was passed.
    return right > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

} // namespace

UsageTrendSeries::UsageTrendSeries(QList<UsageSnapshot> snapshots, QString providerID,
                                   std::optional<Instant> selectedDate, Calendar calendar)
    : m_snapshots(std::move(snapshots)), m_providerID(std::move(providerID)), m_selectedDate(selectedDate),
      m_calendar(std::move(calendar))
{}

bool UsageTrendSeries::hasTrendData(const UsageSnapshot& snapshot)
{
    return !snapshot.dailyHistory.isEmpty() || snapshot.tokenHistory.has_value();
}

QList<UsageSnapshot> UsageTrendSeries::visibleSnapshots() const
{
    QList<UsageSnapshot> withData;
    for (const UsageSnapshot& snapshot : m_snapshots) {
        if (hasTrendData(snapshot))
            withData.append(snapshot);
    }
    // With no trend data anywhere, all snapshots stay in play. This comes before the provider
    // filter, so a provider without data yields an empty list as soon as another one has some.
    if (withData.isEmpty())
        withData = m_snapshots;
    if (m_providerID == allProviders)
        return withData;
    QList<UsageSnapshot> chosen;
    for (const UsageSnapshot& snapshot : withData) {
        if (snapshot.provider.rawValue() == m_providerID)
            chosen.append(snapshot);
    }
    return chosen;
}

QList<UsageHistoryPoint> UsageTrendSeries::pointsOf(const UsageSnapshot& snapshot, const Calendar& calendar)
{
    QList<UsageHistoryPoint> result;
    // A token history wins over dailyHistory even when it has no days, and its own dates are used
    // as they are.
    if (snapshot.tokenHistory) {
        for (const DailyTokenUsage& day : snapshot.tokenHistory->days)
            result.append({day.date, snapshot.provider, saturatingAdd(day.inputTokens, day.outputTokens)});
        return result;
    }
    const QList<std::int64_t>& history = snapshot.dailyHistory;
    const qsizetype count = std::min(history.size(), dailyHistoryDays);
    // dailyHistory holds no dates: its last entry counts as the day of updatedAt, the ones before
    // it as the days leading up to it.
    const std::optional<Instant> base = calendar.startOfDay(snapshot.updatedAt);
    if (!base)
        return result;
    for (qsizetype index = 0; index < count; ++index) {
        // With 7 entries, index 0 lies 6 days back and index 6 is the base day itself. Stepping by
        // calendar days rather than by 86400 seconds keeps to day starts when the clocks change.
        const std::optional<Instant> date = calendar.addingDays(*base, int(index - count + 1));
        if (!date)
            continue;
        // Skips the oldest surplus: of 10 entries, index 0 reads history[3].
        const std::int64_t tokens = history[history.size() - count + index];
        result.append({*date, snapshot.provider, std::max<std::int64_t>(tokens, 0)});
    }
    return result;
}

QList<UsageHistoryPoint> UsageTrendSeries::points() const
{
    QList<UsageHistoryPoint> result;
    for (const UsageSnapshot& snapshot : visibleSnapshots())
        result.append(pointsOf(snapshot, m_calendar));
    return result;
}

QList<UsageHistoryPoint> UsageTrendSeries::selectedPoints() const
{
    if (!m_selectedDate)
        return {};
    const std::optional<Instant> day = m_calendar.startOfDay(*m_selectedDate);
    QList<UsageHistoryPoint> result;
    for (const UsageHistoryPoint& point : points()) {
        // Without the test of `day`, two failed startOfDay calls would compare equal and select
        // the point.
        if (day && m_calendar.startOfDay(point.date) == day)
            result.append(point);
    }
    return result;
}

double UsageTrendSeries::chartMaximum() const
{
    // Starting at 1 keeps the axis above zero when there are no points or all are 0.
    std::int64_t highest = 1;
    for (const UsageHistoryPoint& point : points())
        highest = std::max(highest, point.tokens);
    // Leaves headroom above the highest point: 100 tokens give an axis up to 116.
    return double(highest) * 1.16;
}

std::optional<std::int64_t> UsageTrendSeries::dailyTotal() const
{
    const QList<UsageSnapshot> visible = visibleSnapshots();
    if (visible.isEmpty())
        return std::nullopt;
    std::int64_t total = 0;
    for (const UsageSnapshot& snapshot : visible) {
        // One snapshot without a count withholds the whole total, since a partial sum would pass
        // for a complete one.
        if (!snapshot.dailyTokens)
            return std::nullopt;
        total = saturatingAdd(total, std::max<std::int64_t>(*snapshot.dailyTokens, 0));
    }
    return total;
}

std::optional<std::int64_t> UsageTrendSeries::historyTotal() const
{
    const QList<UsageSnapshot> visible = visibleSnapshots();
    if (visible.isEmpty())
        return std::nullopt;
    for (const UsageSnapshot& snapshot : visible) {
        if (snapshot.dailyHistory.isEmpty())
            return std::nullopt;
    }
    std::int64_t total = 0;
    for (const UsageHistoryPoint& point : points())
        total = saturatingAdd(total, point.tokens);
    return total;
}

} // namespace ferrolune

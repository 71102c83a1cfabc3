#pragma once

#include "core/model/Calendar.h"
#include "core/model/UsageSnapshot.h"
#include "core/usage/UsageHistoryPoint.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace ferrolune {

// The values the usage trend derives from its snapshots, provider choice and hovered day before
// anything is drawn. Recomputed on every call; days are the calendar's local days.
class UsageTrendSeries final
{
public:
    static inline const QString allProviders = QStringLiteral("all");

    UsageTrendSeries(QList<UsageSnapshot> snapshots, QString providerID,
                     std::optional<Instant> selectedDate = std::nullopt, Calendar calendar = {});

    // A daily history or a token history to draw.
    static bool hasTrendData(const UsageSnapshot& snapshot);

    QList<UsageSnapshot> visibleSnapshots() const;
    // Each visible snapshot's points in turn, never sorted across snapshots.
    QList<UsageHistoryPoint> points() const;
    // The points on the local day of the selected date.
    QList<UsageHistoryPoint> selectedPoints() const;
    // The top of the value axis: 16 % above the highest point, at least 1.16.
    double chartMaximum() const;
    // Today's tokens of every visible snapshot; none when one of them does not know.
    std::optional<std::int64_t> dailyTotal() const;
    // The tokens of every point; none when a visible snapshot has no daily history.
    std::optional<std::int64_t> historyTotal() const;

    // One snapshot's points: its token history when present, else the last seven daily values.
    static QList<UsageHistoryPoint> pointsOf(const UsageSnapshot& snapshot, const Calendar& calendar);

private:
    QList<UsageSnapshot> m_snapshots;
    QString m_providerID;
    std::optional<Instant> m_selectedDate;
    Calendar m_calendar;
};

} // namespace ferrolune

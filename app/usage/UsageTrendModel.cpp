/*
 * Turns the store's usage snapshots into what the trend tab draws: picker options, notices,
 * figures and a chart in plot coordinates. A change of store state, provider choice, style, plot
 * size, hovered day, language or palette ends in `changed`, whose first listener is
 * publishRecords. That rebuilds the four cached records from the current state and signals only
 * those that differ. hover() and makeChart() build their geometry from the same inputs, so the
 * pointer is matched against the points as drawn.
 */
#include "app/usage/UsageTrendModel.h"

#include "app/design/LuneTheme.h"
#include "app/usage/UsageLocale.h"
#include "app/workbench/WorkbenchStoreFollower.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"
#include "core/model/AgentCatalog.h"
#include "core/usage/UsageChartGeometry.h"
#include "core/usage/UsageLabels.h"

#include <QDateTime>
#include <QPointF>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

// Keeps list order, so storeStateChanged also sees a mere reordering as a change.
QStringList providersOf(const QList<UsageSnapshot>& snapshots)
{
    QStringList providers;
    for (const UsageSnapshot& snapshot : snapshots)
        providers.append(snapshot.provider.rawValue());
    return providers;
}

// Seconds become whole milliseconds, 1.5 to 1500. The zone is a default Calendar's, the same kind
// makeChart hands to pointsOf, so labels and points agree on the day.
QDateTime localDate(Instant date)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(unixFromInstant(date) * 1000), Calendar().timeZone());
}

} // namespace

UsageTrendModel::UsageTrendModel(QObject* parent) : QObject(parent)
{
    // First, so the records are current when the bindings on `changed` read them.
    connect(this, &UsageTrendModel::changed, this, &UsageTrendModel::publishRecords);
    // The records hold finished texts and colours, so a new language or palette has to rebuild
    // them.
    connect(&LuneLocalization::shared(), &LuneLocalization::revisionChanged, this, &UsageTrendModel::changed);
    connect(&LuneTheme::shared(), &LuneTheme::paletteChanged, this, &UsageTrendModel::changed);
    // Fills the records before a store is set: the picker then holds just the "all" entry.
    publishRecords();
}

void UsageTrendModel::setStore(WorkbenchStore* store)
{
    if (!followStore(this, m_store, store, parts<&pageState<UsageIntents>>,
                     &UsageTrendModel::storeStateChanged))
        return;
    // The new store's list becomes the baseline that the next storeStateChanged compares with.
    m_providers = providersOf(snapshots());
    Q_EMIT storeChanged();
    Q_EMIT changed();
}

void UsageTrendModel::storeStateChanged()
{
    const QStringList providers = providersOf(snapshots());
    if (providers != m_providers) {
        m_providers = providers;
        // A chosen provider that left the list falls back to every provider.
        if (m_providerID != UsageTrendSeries::allProviders && !providers.contains(m_providerID)) {
            m_providerID = UsageTrendSeries::allProviders;
            // The hovered day was found among the former choice's points, so it goes with that
            // choice.
            m_selectedDate.reset();
        }
    }
    Q_EMIT changed();
}

QList<UsageSnapshot> UsageTrendModel::snapshots() const
{
    // The QPointer turns null when the store is destroyed, and the page then reads as having no
    // usage.
    return m_store ? m_store->state().page<UsageIntents>().usage : QList<UsageSnapshot>{};
}

// Built anew on each call, so it reflects the current snapshots, choice and hovered day; callers
// that need several values keep one copy.
UsageTrendSeries UsageTrendModel::series() const
{
    return UsageTrendSeries(snapshots(), m_providerID, m_selectedDate);
}

void UsageTrendModel::setProviderID(const QString& providerID)
{
    if (m_providerID == providerID)
        return;
    m_providerID = providerID;
    m_selectedDate.reset();
    Q_EMIT changed();
}

void UsageTrendModel::setStyle(const QString& style)
{
    // An unknown style is ignored without a signal, so m_style stays one of styles().
    if (m_style == style || !styles().contains(style))
        return;
    m_style = style;
    m_selectedDate.reset();
    Q_EMIT changed();
}

void UsageTrendModel::setPlotSize(const QSizeF& size)
{
    // A layout pass that reports the same size must not rebuild the chart.
    if (m_plotSize == size)
        return;
    m_plotSize = size;
    Q_EMIT changed();
}

QColor UsageTrendModel::providerColor(const AgentProvider& provider)
{
    // The colour follows the kind of quota, not the provider's name. Providers of other kinds
    // share one fixed colour that the palette does not change.
    return AgentCatalog::descriptor(provider).quota == AgentDescriptor::Quota::codexAccount
               ? LuneTheme::shared().blue()
               : QColor::fromRgbF(0.68f, 0.45f, 0.33f);
}

QString UsageTrendModel::accessibleName() const
{
    return LuneL(u"近七天 Token 用量，{0}图"_s,
                 LuneLocalization::shared().display(m_style == u"bar" ? u"柱状"_s : u"折线"_s));
}

QList<UsageOption> UsageTrendModel::makeProviderOptions() const
{
    QList<UsageOption> options{{UsageTrendSeries::allProviders, LuneL(u"全部来源"_s)}};
    for (const UsageSnapshot& snapshot : snapshots()) {
        // A provider without trend data gets no entry, though it still counts in m_providers.
        if (UsageTrendSeries::hasTrendData(snapshot))
            options.append({snapshot.provider.rawValue(), snapshot.provider.name()});
    }
    return options;
}

QList<UsageTrendNotice> UsageTrendModel::makeNotices() const
{
    QList<UsageTrendNotice> result;
    const LuneTheme& theme = LuneTheme::shared();
    for (const UsageSnapshot& snapshot : series().visibleSnapshots()) {
        if (!snapshot.tokenHistory)
            continue;
        const TokenUsageHistory& history = *snapshot.tokenHistory;
        QString progress;
        // This count belongs to the whole page, so each scanning history shows the same remainder.
        const std::int64_t bytesLeft = m_store ? m_store->state().page<UsageIntents>().historyBytesLeft : 0;
        // The first match wins: scanning with bytes left, scanning without, then partial. A
        // partial history that is still scanning therefore shows the scan text. Sizes count in
        // units of 1024, so 1536 bytes reads as 1.5.
        if (history.isScanning && bytesLeft > 0)
            progress =
                LuneL(u"正在补齐历史（{0} / {1} 个文件，至多还剩 {2}）；图表显示目前已读取的用量。"_s,
                      QString::number(history.filesCompleted), QString::number(history.filesTotal),
                      usageLocale().formattedDataSize(bytesLeft, 1, QLocale::DataSizeTraditionalFormat));
        else if (history.isScanning)
            progress = LuneL(u"正在补齐历史（{0} / {1} 个文件）；图表显示目前已读取的用量。"_s,
                             QString::number(history.filesCompleted), QString::number(history.filesTotal));
        else if (history.isPartial)
            progress = LuneL(u"部分记录暂不可用，图表仅包含已读取的用量。"_s);
        // A complete history gets a notice too, with empty progress. The colour looks at isPartial
        // alone, so it can be amber during a scan.
        result.append({
            LuneL(u"Codex 本机记录 · 含已归档对话"_s),
            progress,
            history.cacheUnavailable ? LuneL(u"趋势缓存暂不可用，原文件已保留；本次显示重新读取的数据。"_s)
                                     : QString(),
            history.isPartial ? theme.amber() : theme.secondary(),
        });
    }
    return result;
}

bool UsageTrendModel::hasPoints() const
{
    return !series().points().isEmpty();
}

UsageTrendFigures UsageTrendModel::makeFigures() const
{
    const UsageTrendSeries trend = series();
    // A missing total reads as unknown, which differs from a known total of 0.
    const auto text = [](std::optional<std::int64_t> value) {
        return value ? UsageLabels::tokenLabel(*value) : LuneL(u"未知"_s);
    };
    UsageTrendFigures figures{text(trend.dailyTotal()), text(trend.historyTotal()), {}, {}};
    figures.metrics = {{u"dailyTotal"_s, LuneL(u"今日 Token"_s), figures.dailyText},
                       {u"historyTotal"_s, LuneL(u"近 7 天合计"_s), figures.historyText}};
    for (const UsageSnapshot& snapshot : trend.visibleSnapshots())
        figures.legend.append({snapshot.provider.name(), providerColor(snapshot.provider), {}});
    return figures;
}

UsageTrendChart UsageTrendModel::makeChart() const
{
    const UsageTrendSeries trend = series();
    const QList<UsageHistoryPoint> points = trend.points();
    const UsageChartGeometry geometry(points, trend.chartMaximum(), m_plotSize.width(), m_plotSize.height());
    const QList<UsageSnapshot> visible = trend.visibleSnapshots();

    UsageTrendChart chart;
    const double slot = geometry.slotWidth();
    // One day's bars share 60% of its slot: with a slot of 100 and two providers each gets 30. The
    // inner max avoids a division by zero when nothing is visible.
    const double barWidth = std::max(2.0, slot * 0.6 / double(std::max<qsizetype>(visible.size(), 1)));
    for (qsizetype index = 0; index < visible.size(); ++index) {
        const UsageSnapshot& snapshot = visible[index];
        UsageTrendLine line{providerColor(snapshot.provider), {}};
        for (const UsageHistoryPoint& point : UsageTrendSeries::pointsOf(snapshot, Calendar())) {
            const double x = geometry.x(point.date);
            const double y = geometry.y(double(point.tokens));
            line.points.append(QPointF(x, y));
            // Bars of one day side by side, in the order of the visible snapshots.
            const double left = x - barWidth * double(visible.size()) / 2 + barWidth * double(index);
            // y grows downwards, so the height runs from the point to the plot's bottom: y 150 in
            // a plot 200 high gives 50. With x 50 and two bars of 30, the lefts are 20 and 50,
            // drawn at 21 and 51, each 28 wide. Lines and bars are both filled whatever the style.
            chart.bars.append({left + 1, y, barWidth - 2, m_plotSize.height() - y, line.color});
        }
        chart.lines.append(line);
    }

    for (const double tick : geometry.ticks())
        chart.ticks.append({geometry.y(tick), UsageLabels::tokenLabel(std::int64_t(tick))});
    const QLocale locale = usageLocale();
    for (const Instant day : geometry.days())
        chart.days.append({geometry.x(day), locale.toString(localDate(day), u"M/d"_s)});

    const QList<UsageHistoryPoint> selected = trend.selectedPoints();
    // The hovered day can lose its points when the state changes; the selection then keeps its
    // default and stays hidden.
    if (m_selectedDate && !selected.isEmpty()) {
        UsageTrendSelection& selection = chart.selection;
        for (const UsageHistoryPoint& point : selected) {
            const QColor color = providerColor(point.provider);
            selection.points.append({geometry.x(point.date), geometry.y(double(point.tokens)), color});
            selection.rows.append({point.provider.name(), color, locale.toString(qlonglong(point.tokens))});
        }
        const bool english = LuneLocalization::shared().resolvedLanguage() == LuneLanguage::english;
        selection.visible = true;
        selection.x = geometry.x(*m_selectedDate);
        // A Chinese locale's MMM already includes the month character, so the pattern adds only
        // the one for the day.
        selection.date = locale.toString(localDate(*m_selectedDate), english ? u"MMM d"_s : u"MMMd日"_s);
    }
    return chart;
}

void UsageTrendModel::publishRecords()
{
    // Stores the new value before signalling, so a handler that reads the property gets it. An
    // equal value sends nothing.
    const auto publish = [this](auto& current, auto next, void (UsageTrendModel::*signal)()) {
        if (current == next)
            return;
        current = std::move(next);
        Q_EMIT(this->*signal)();
    };
    publish(m_providerOptions, makeProviderOptions(), &UsageTrendModel::providerOptionsChanged);
    publish(m_notices, makeNotices(), &UsageTrendModel::noticesChanged);
    publish(m_figures, makeFigures(), &UsageTrendModel::figuresChanged);
    publish(m_chart, makeChart(), &UsageTrendModel::chartChanged);
}

// Tests the condition by which makeNotices adds an entry, so it is true exactly when there are
// notices.
bool UsageTrendModel::secondNoteVisible() const
{
    const QList<UsageSnapshot> visible = series().visibleSnapshots();
    return std::any_of(visible.begin(), visible.end(),
                       [](const UsageSnapshot& snapshot) { return snapshot.tokenHistory.has_value(); });
}

void UsageTrendModel::hover(double x, double y)
{
    const UsageTrendSeries trend = series();
    const UsageChartGeometry geometry(trend.points(), trend.chartMaximum(), m_plotSize.width(),
                                      m_plotSize.height());
    const std::optional<Instant> date = geometry.nearestDate(x, y);
    // Moves within one day end here and rebuild nothing. Outside the plot there is no date, which
    // clears the selection.
    if (date == m_selectedDate)
        return;
    m_selectedDate = date;
    Q_EMIT changed();
}

void UsageTrendModel::leave()
{
    if (!m_selectedDate)
        return;
    m_selectedDate.reset();
    Q_EMIT changed();
}

} // namespace ferrolune

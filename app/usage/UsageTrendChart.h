#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QtQmlIntegration>

namespace ferrolune {

// One provider's line through its days, in plot coordinates.
struct UsageTrendLine
{
    Q_GADGET
    QML_VALUE_TYPE(usageTrendLine)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(QList<QPointF> points MEMBER points)

public:
    QColor color;
    QList<QPointF> points;
    friend bool operator==(const UsageTrendLine&, const UsageTrendLine&) = default;
};

// One provider's bar of one day.
struct UsageTrendBar
{
    Q_GADGET
    QML_VALUE_TYPE(usageTrendBar)
    Q_PROPERTY(double x MEMBER x)
    Q_PROPERTY(double y MEMBER y)
    Q_PROPERTY(double width MEMBER width)
    Q_PROPERTY(double height MEMBER height)
    Q_PROPERTY(QColor color MEMBER color)

public:
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    QColor color;
    friend bool operator==(const UsageTrendBar&, const UsageTrendBar&) = default;
};

// A label on an axis at `position`: y of a value line, x of a day.
struct UsageTrendAxisLabel
{
    Q_GADGET
    QML_VALUE_TYPE(usageTrendAxisLabel)
    Q_PROPERTY(double position MEMBER position)
    Q_PROPERTY(QString label MEMBER label)

public:
    double position = 0;
    QString label;
    friend bool operator==(const UsageTrendAxisLabel&, const UsageTrendAxisLabel&) = default;
};

// The hovered day's point of one provider.
struct UsageTrendMark
{
    Q_GADGET
    QML_VALUE_TYPE(usageTrendMark)
    Q_PROPERTY(double x MEMBER x)
    Q_PROPERTY(double y MEMBER y)
    Q_PROPERTY(QColor color MEMBER color)

public:
    double x = 0;
    double y = 0;
    QColor color;
    friend bool operator==(const UsageTrendMark&, const UsageTrendMark&) = default;
};

// A provider's name and colour, with its tokens of the hovered day where the card lists them.
struct UsageTrendEntry
{
    Q_GADGET
    QML_VALUE_TYPE(usageTrendEntry)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(QString tokens MEMBER tokens)

public:
    QString name;
    QColor color;
    QString tokens;
    friend bool operator==(const UsageTrendEntry&, const UsageTrendEntry&) = default;
};

// The hovered day: its rule at `x`, the points, the date and one row per provider.
struct UsageTrendSelection
{
    Q_GADGET
    QML_VALUE_TYPE(usageTrendSelection)
    Q_PROPERTY(bool visible MEMBER visible)
    Q_PROPERTY(double x MEMBER x)
    Q_PROPERTY(QList<ferrolune::UsageTrendMark> points MEMBER points)
    Q_PROPERTY(QString date MEMBER date)
    Q_PROPERTY(QList<ferrolune::UsageTrendEntry> rows MEMBER rows)

public:
    bool visible = false;
    double x = 0;
    QList<UsageTrendMark> points;
    QString date;
    QList<UsageTrendEntry> rows;
    friend bool operator==(const UsageTrendSelection&, const UsageTrendSelection&) = default;
};

// The chart's geometry in plot coordinates.
struct UsageTrendChart
{
    Q_GADGET
    QML_VALUE_TYPE(usageTrendChart)
    Q_PROPERTY(QList<ferrolune::UsageTrendLine> lines MEMBER lines)
    Q_PROPERTY(QList<ferrolune::UsageTrendBar> bars MEMBER bars)
    Q_PROPERTY(QList<ferrolune::UsageTrendAxisLabel> ticks MEMBER ticks)
    Q_PROPERTY(QList<ferrolune::UsageTrendAxisLabel> days MEMBER days)
    Q_PROPERTY(ferrolune::UsageTrendSelection selection MEMBER selection)

public:
    QList<UsageTrendLine> lines;
    QList<UsageTrendBar> bars;
    QList<UsageTrendAxisLabel> ticks;
    QList<UsageTrendAxisLabel> days;
    UsageTrendSelection selection;
    friend bool operator==(const UsageTrendChart&, const UsageTrendChart&) = default;
};

// One figure above the chart: its item's name, title and value.
struct UsageTrendMetric
{
    Q_GADGET
    QML_VALUE_TYPE(usageTrendMetric)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString value MEMBER value)

public:
    QString name;
    QString title;
    QString value;
    friend bool operator==(const UsageTrendMetric&, const UsageTrendMetric&) = default;
};

// Today's and the seven days' tokens, and the legend of the visible providers.
struct UsageTrendFigures
{
    Q_GADGET
    QML_VALUE_TYPE(usageTrendFigures)
    Q_PROPERTY(QString dailyText MEMBER dailyText)
    Q_PROPERTY(QString historyText MEMBER historyText)
    Q_PROPERTY(QList<ferrolune::UsageTrendMetric> metrics MEMBER metrics)
    Q_PROPERTY(QList<ferrolune::UsageTrendEntry> legend MEMBER legend)

public:
    QString dailyText;
    QString historyText;
    // "dailyTotal" and "historyTotal".
    QList<UsageTrendMetric> metrics;
    QList<UsageTrendEntry> legend;
    friend bool operator==(const UsageTrendFigures&, const UsageTrendFigures&) = default;
};

// The scan state of one visible token history.
struct UsageTrendNotice
{
    Q_GADGET
    QML_VALUE_TYPE(usageTrendNotice)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString progress MEMBER progress)
    Q_PROPERTY(QString cache MEMBER cache)
    Q_PROPERTY(QColor color MEMBER color)

public:
    QString title;
    QString progress;
    QString cache;
    QColor color;
    friend bool operator==(const UsageTrendNotice&, const UsageTrendNotice&) = default;
};

// One entry of a picker: the value chosen and its label.
struct UsageOption
{
    Q_GADGET
    QML_VALUE_TYPE(usageOption)
    Q_PROPERTY(QString value MEMBER value)
    Q_PROPERTY(QString label MEMBER label)

public:
    QString value;
    QString label;
    friend bool operator==(const UsageOption&, const UsageOption&) = default;
};

} // namespace ferrolune

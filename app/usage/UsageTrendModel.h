#pragma once

#include "app/workbench/WorkbenchStore.h"
#include "core/usage/UsageTrendSeries.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQmlIntegration>

namespace ferrolune {

// The trend tab: provider choice, chart style and hovered day over the store's usage list,
// with the notices, figures, legend and the chart's geometry in plot coordinates.
class UsageTrendModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ferrolune::WorkbenchStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QString providerID READ providerID WRITE setProviderID NOTIFY changed)
    // "line" or "bar".
    Q_PROPERTY(QString style READ style WRITE setStyle NOTIFY changed)
    // The plot area's size, which the view lays out.
    Q_PROPERTY(QSizeF plotSize READ plotSize WRITE setPlotSize NOTIFY changed)
    Q_PROPERTY(QVariant texts READ texts NOTIFY changed)
    // {value, label}: "all" first, then each provider with trend data in list order.
    Q_PROPERTY(QVariantList providerOptions READ providerOptions NOTIFY changed)
    // {title, progress, cache, color} per visible token history.
    Q_PROPERTY(QVariantList notices READ notices NOTIFY changed)
    Q_PROPERTY(bool hasPoints READ hasPoints NOTIFY changed)
    // {dailyText, historyText, legend: [{name, color}]}.
    Q_PROPERTY(QVariant figures READ figures NOTIFY changed)
    // {lines: [{color, points: [QPointF]}], bars: [{x, y, width, height, color}],
    // ticks: [{y, label}], days: [{x, label}], selection: {visible, x, points: [{x, y, color}],
    // date, rows: [{name, color, tokens}]}}.
    Q_PROPERTY(QVariant chart READ chart NOTIFY changed)
    Q_PROPERTY(bool secondNoteVisible READ secondNoteVisible NOTIFY changed)

public:
    explicit UsageTrendModel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(UsageTrendModel)

    WorkbenchStore* store() const { return m_store; }
    void setStore(WorkbenchStore* store);
    QString providerID() const { return m_providerID; }
    void setProviderID(const QString& providerID);
    QString style() const { return m_style; }
    void setStyle(const QString& style);
    QSizeF plotSize() const { return m_plotSize; }
    void setPlotSize(const QSizeF& size);
    std::optional<Instant> selectedDate() const { return m_selectedDate; }

    QVariantMap texts() const;
    QVariantList providerOptions() const;
    QVariantList notices() const;
    bool hasPoints() const;
    QVariantMap figures() const;
    QVariantMap chart() const;
    bool secondNoteVisible() const;

    static QColor providerColor(const AgentProvider& provider);
    UsageTrendSeries series() const;

    // The pointer at (x, y) of the plot area; outside it the selection goes.
    Q_INVOKABLE void hover(double x, double y);
    Q_INVOKABLE void leave();

Q_SIGNALS:
    void storeChanged();
    void changed();

private:
    void storeStateChanged();
    QList<UsageSnapshot> snapshots() const;

    QPointer<WorkbenchStore> m_store;
    QString m_providerID = UsageTrendSeries::allProviders;
    QString m_style = QStringLiteral("line");
    std::optional<Instant> m_selectedDate;
    QSizeF m_plotSize;
    QStringList m_providers;
};

} // namespace ferrolune

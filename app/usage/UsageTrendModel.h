#pragma once

#include "app/usage/UsageTrendChart.h"
#include "app/workbench/WorkbenchStore.h"
#include "core/usage/UsageTrendSeries.h"

#include <QColor>
#include <QObject>
#include <QPointer>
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
    // One of `styles`.
    Q_PROPERTY(QString style READ style WRITE setStyle NOTIFY changed)
    Q_PROPERTY(QStringList styles READ styles CONSTANT)
    // The plot area's size, which the view lays out.
    Q_PROPERTY(QSizeF plotSize READ plotSize WRITE setPlotSize NOTIFY changed)
    // The chart as assistive technologies name it, with its style.
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY changed)
    // "all" first, then each provider with trend data in list order.
    Q_PROPERTY(
        QList<ferrolune::UsageOption> providerOptions READ providerOptions NOTIFY providerOptionsChanged)
    // One per visible token history.
    Q_PROPERTY(QList<ferrolune::UsageTrendNotice> notices READ notices NOTIFY noticesChanged)
    Q_PROPERTY(bool hasPoints READ hasPoints NOTIFY changed)
    Q_PROPERTY(ferrolune::UsageTrendFigures figures READ figures NOTIFY figuresChanged)
    Q_PROPERTY(ferrolune::UsageTrendChart chart READ chart NOTIFY chartChanged)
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
    static QStringList styles() { return {QStringLiteral("line"), QStringLiteral("bar")}; }
    QSizeF plotSize() const { return m_plotSize; }
    void setPlotSize(const QSizeF& size);
    std::optional<Instant> selectedDate() const { return m_selectedDate; }

    QString accessibleName() const;
    QList<UsageOption> providerOptions() const { return m_providerOptions; }
    QList<UsageTrendNotice> notices() const { return m_notices; }
    bool hasPoints() const;
    UsageTrendFigures figures() const { return m_figures; }
    UsageTrendChart chart() const { return m_chart; }
    bool secondNoteVisible() const;

    static QColor providerColor(const AgentProvider& provider);
    UsageTrendSeries series() const;

    // The pointer at (x, y) of the plot area; outside it the selection goes.
    Q_INVOKABLE void hover(double x, double y);
    Q_INVOKABLE void leave();

Q_SIGNALS:
    void storeChanged();
    // Anything may have changed; the lists and records below notify only when they did.
    void changed();
    void providerOptionsChanged();
    void noticesChanged();
    void figuresChanged();
    void chartChanged();

private:
    void storeStateChanged();
    QList<UsageSnapshot> snapshots() const;
    QList<UsageOption> makeProviderOptions() const;
    QList<UsageTrendNotice> makeNotices() const;
    UsageTrendFigures makeFigures() const;
    UsageTrendChart makeChart() const;
    // Recomputes the lists and records, signalling those that differ: a list read anew rebuilds
    // every delegate, which a Repeater must not do while its layout arranges it.
    void publishRecords();

    QPointer<WorkbenchStore> m_store;
    QString m_providerID = UsageTrendSeries::allProviders;
    QString m_style = QStringLiteral("line");
    std::optional<Instant> m_selectedDate;
    QSizeF m_plotSize;
    QStringList m_providers;
    QList<UsageOption> m_providerOptions;
    QList<UsageTrendNotice> m_notices;
    UsageTrendFigures m_figures;
    UsageTrendChart m_chart;
};

} // namespace ferrolune

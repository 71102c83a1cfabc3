#pragma once

#include "app/panel/PanelPartModel.h"
#include "app/panel/UsageSummary.h"
#include "app/panel/UsageSummaryRows.h"

namespace ferrolune {

// The usage page of the opened panel for QML.
class UsageSummaryModel : public ferrolune::PanelPartModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    // No agent is connected: the empty page offers to connect one.
    Q_PROPERTY(bool offersConnect READ offersConnect NOTIFY changed)
    Q_PROPERTY(QList<ferrolune::UsageSummaryCardRow> cards READ cards NOTIFY changed)
    Q_PROPERTY(QList<ferrolune::UsageSummaryLineRow> lines READ lines NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    // Reset times as a countdown rather than a date.
    Q_PROPERTY(bool countdown READ countdown NOTIFY changed)

public:
    using PanelPartModel::PanelPartModel;

    bool empty() const { return m_summary.empty; }
    QString emptyTitle() const { return m_summary.emptyTitle; }
    bool offersConnect() const { return m_summary.offersConnect; }
    QList<UsageSummaryCardRow> cards() const;
    QList<UsageSummaryLineRow> lines() const;
    QString caption() const { return m_summary.caption; }
    bool countdown() const { return m_countdown; }
    const UsageSummary& summary() const { return m_summary; }

    Q_INVOKABLE void connectAgents();
    Q_INVOKABLE void viewTrends();

protected:
    void refresh() override;

private:
    UsageSummary m_summary;
    bool m_countdown = true;
};

} // namespace ferrolune

#include "app/panel/UsageSummaryModel.h"

#include "app/design/AppearanceRoot.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

QList<UsageSummaryCardRow> UsageSummaryModel::cards() const
{
    QList<UsageSummaryCardRow> cards;
    for (const UsageSummary::Card& card : m_summary.cards) {
        UsageSummaryCardRow row{card.provider, card.name, {}};
        for (const UsageSummary::Window& window : card.windows)
            row.windows.append({window.id, window.label, window.valueText, window.resetsAt.has_value(),
                                window.resetsAt.value_or(0), window.bar.fill.has_value(),
                                window.bar.fill.value_or(0), window.bar.tone.resolve()});
        cards.append(row);
    }
    return cards;
}

QList<UsageSummaryLineRow> UsageSummaryModel::lines() const
{
    QList<UsageSummaryLineRow> lines;
    for (const UsageSummary::Line& line : m_summary.lines)
        lines.append({line.provider, line.name, line.quotaText});
    return lines;
}

void UsageSummaryModel::refresh()
{
    const LuneUIConfiguration ui = configuration();
    const CompactPanelContent* content = panel() ? &panel()->content() : nullptr;
    const UsageSummary summary =
        content ? UsageSummary::make(content->visibleProviders(), content->store.showingDemoData,
                                     content->store.connectedAgentCount, ui, AppearanceRoot::shared().dark())
                : UsageSummary{};
    if (summary == m_summary && ui.quotaCountdown == m_countdown)
        return;
    m_summary = summary;
    m_countdown = ui.quotaCountdown;
    Q_EMIT changed();
}

void UsageSummaryModel::connectAgents()
{
    if (PanelStore* target = store())
        target->showConnections();
    open();
}

void UsageSummaryModel::viewTrends()
{
    if (PanelStore* target = store())
        target->showUsageTrend();
    open();
}

} // namespace ferrolune

#include "app/panel/UsageSummary.h"

#include "app/panel/AgentPanelOverviewListModel.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace ferrolune {

UsageSummary::Bar UsageSummary::bar(std::optional<double> usedPercent, bool remaining, bool dark)
{
    Bar bar;
    const double left =
        usedPercent && std::isfinite(*usedPercent) ? std::clamp(100 - *usedPercent, 0.0, 100.0) : 100;
    if (left <= 10)
        bar.tone = dark ? PanelTone::rgb(0.96, 0.52, 0.50) : PanelTone::rgb(0.73, 0.24, 0.24);
    else if (left <= 25)
        bar.tone = PanelTone::of(LuneColor::amber);
    else
        bar.tone = PanelTone::of(LuneColor::mint);
    if (usedPercent && std::isfinite(*usedPercent))
        bar.fill = (remaining ? left : 100 - left) / 100;
    return bar;
}

UsageSummary UsageSummary::make(const QList<AgentPanelOverview>& visibleProviders, bool showingDemoData,
                                int connectedAgents, const LuneUIConfiguration& ui, bool dark)
{
    UsageSummary summary;
    summary.empty = visibleProviders.isEmpty();
    // Connected agents that run nothing need no connecting, only a task.
    summary.offersConnect = connectedAgents == 0;
    summary.emptyTitle = summary.offersConnect ? LuneL(u"当前没有运行中的 Agent"_s)
                                               : LuneL(u"已连接的 Agent 当前都没有在运行"_s);
    const LuneLocalization& localization = LuneLocalization::shared();
    const QString prefix = ui.quotaRemaining ? LuneL(u"剩余 "_s) : LuneL(u"已用 "_s);
    for (const AgentPanelOverview& row : visibleProviders) {
        if (!row.quota) {
            summary.lines.append({row.provider.rawValue(), row.provider.name(),
                                  AgentPanelOverviewListModel::quotaText(row, ui.quotaRemaining)});
            continue;
        }
        Card card{row.quota->provider.rawValue(), row.quota->provider.name(), {}};
        for (const QuotaWindow& window : row.quota->windows) {
            card.windows.append({window.id, localization.display(window.label),
                                 prefix + window.valueText(ui.quotaRemaining), window.resetsAt,
                                 bar(window.usedPercent, ui.quotaRemaining, dark)});
        }
        summary.cards.append(card);
    }
    summary.caption = showingDemoData ? LuneL(u"示例账户用量"_s) : LuneL(u"账户共享额度 · 非单项任务用量"_s);
    return summary;
}

} // namespace ferrolune

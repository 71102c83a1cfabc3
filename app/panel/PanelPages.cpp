#include "app/panel/PanelPages.h"

#include "app/panel/AgentPanelOverviewListModel.h"
#include "core/localization/LuneL.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

PanelPages::Kind PanelPages::kindOf(const CompactPanelContent& content)
{
    if (content.selectedOverview())
        return Kind::provider;
    if (content.showsConcurrentDetails())
        return Kind::concurrent;
    if (content.focusedTask())
        return Kind::focused;
    switch (content.page) {
    case WorkbenchPage::usage:
        return Kind::usage;
    case WorkbenchPage::continuity:
        return Kind::continuity;
    case WorkbenchPage::sessions:
    case WorkbenchPage::board:
        break;
    }
    return Kind::sessions;
}

PanelPages PanelPages::make(const CompactPanelContent& content, const LuneUIConfiguration& ui,
                            const std::function<QString(Instant)>& dateTimeText)
{
    PanelPages pages;
    pages.kind = kindOf(content);
    switch (pages.kind) {
    case Kind::provider: {
        const AgentPanelOverview row = *content.selectedOverview();
        ProviderDetail& detail = pages.detail;
        detail.provider = row.provider.rawValue();
        detail.name = row.provider.name();
        detail.statusText = row.connectionLabel + u" · "_s + row.activityLabel;
        detail.showsQuota = ui.enabled.contains(LuneFeature::usage);
        if (detail.showsQuota) {
            detail.quotaText = AgentPanelOverviewListModel::quotaText(row, ui.quotaRemaining);
            if (row.balance)
                detail.balanceText = LuneL(u"手动读取于 "_s) + dateTimeText(row.balance->updatedAt);
            detail.showsHarnessBalance =
                row.provider == AgentProvider::deepSeekHarness && content.store.deepSeekHarnessConnected;
            detail.harnessBalanceEnabled = !content.store.deepSeekHarnessBalanceRefreshing;
        }
        detail.sessionID = content.store.providerSessions.value(row.provider);
        break;
    }
    case Kind::concurrent:
        for (const LiveTaskDetail& task : content.activeTasks())
            pages.taskIDs.append(task.id);
        break;
    case Kind::focused:
        pages.focusedTaskID = content.focusedTask()->id;
        break;
    case Kind::sessions:
        if (ui.enabled.contains(LuneFeature::sessions)) {
            for (const LiveTaskDetail& task : content.activeTasks())
                pages.taskIDs.append(task.id);
        }
        pages.emptyText =
            content.store.showingDemoData ? LuneL(u"示例不计入活动任务"_s) : LuneL(u"等待下一项活动"_s);
        break;
    case Kind::usage:
    case Kind::continuity:
        break;
    }
    return pages;
}

} // namespace ferrolune

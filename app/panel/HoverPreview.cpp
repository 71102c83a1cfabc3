#include "app/panel/HoverPreview.h"

#include "core/localization/LuneL.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

std::optional<AgentPanelOverview> residentRow(const CompactPanelContent& content)
{
    const std::optional<AgentProvider> resident = content.residentProvider();
    if (!resident)
        return std::nullopt;
    for (const AgentPanelOverview& row : content.visibleProviders()) {
        if (row.provider == *resident)
            return row;
    }
    return std::nullopt;
}

} // namespace

bool HoverPreview::quotaShown(const LuneUIConfiguration& ui)
{
    return ui.enabled.contains(LuneFeature::usage) && ui.quotaInHeader;
}

std::optional<UsageSnapshot> HoverPreview::currentQuota(const CompactPanelContent& content,
                                                        const LuneUIConfiguration& ui)
{
    // The examples' rows carry the example quota, shown like real quota.
    if (!quotaShown(ui))
        return std::nullopt;
    const std::optional<AgentPanelOverview> row = residentRow(content);
    return row ? row->quota : std::nullopt;
}

QString HoverPreview::hoverQuotaTitle(const CompactPanelContent& content, const LuneUIConfiguration& ui)
{
    if (!quotaShown(ui))
        return LuneL(u"额度显示已关闭"_s);
    if (const std::optional<UsageSnapshot> quota = currentQuota(content, ui)) {
        QString value = LuneL(u"额度未知"_s);
        if (!quota->windows.isEmpty()) {
            const QuotaWindow& window = quota->windows.first();
            value = ui.quotaRemaining ? LuneL(u"剩余 "_s) + window.valueText(true)
                                      : LuneL(u"已用 "_s) + window.valueText(false);
        }
        return LuneL(u"账户用量 · {0} · {1}"_s, quota->provider.name(), value);
    }
    if (const std::optional<AgentPanelOverview> row = residentRow(content))
        return row->provider.name() + u" · "_s + row->quotaFallback;
    return LuneL(u"任务运行时显示状态和额度"_s);
}

HoverPreview HoverPreview::make(const CompactPanelContent& content, const LuneUIConfiguration& ui)
{
    HoverPreview preview;
    preview.quotaTitle = hoverQuotaTitle(content, ui);
    const std::optional<LiveTaskDetail> primary = content.primaryTask();
    if (!content.activeTasks().isEmpty() && content.tasks.providers.size() >= 2) {
        preview.kind = Kind::providers;
        for (const CompactProviderTasks& group :
             content.tasks.providers.first(std::min(content.tasks.providers.size(), providerRowLimit))) {
            preview.rows.append({group.provider.rawValue(), group.provider.name(),
                                 LuneL(u"{0} 项进行中"_s, group.tasks.size()),
                                 group.tasks.isEmpty() ? QString() : group.tasks.first().title});
        }
    } else if (primary) {
        preview.kind = Kind::task;
        preview.taskID = primary->id;
    } else {
        preview.kind = Kind::idle;
    }
    if (content.store.codexRuntimeNeedsAttention)
        preview.statusText = content.store.codexRuntimeStatusLabel;
    else if (content.store.showingDemoData)
        preview.statusText = LuneL(u"正在查看示例"_s);
    else
        preview.statusText = LuneL(u"等待下一项任务"_s);
    return preview;
}

} // namespace ferrolune

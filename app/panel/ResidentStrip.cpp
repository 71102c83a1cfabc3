#include "app/panel/ResidentStrip.h"

#include "core/localization/LuneL.h"
#include "core/localization/LuneList.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

QString accessibilityText(const CompactPanelContent& content, const QString& hoverQuotaTitle)
{
    if (content.store.showingDemoData)
        return LuneL(u"Ferrolune，示例"_s) + LuneL(u"，点按查看用量"_s);
    if (content.store.codexRuntimeNeedsAttention)
        return LuneL(u"Ferrolune，Codex 实时状态待恢复，点按查看恢复操作"_s);
    const QList<AgentPanelOverview> visible = content.visibleProviders();
    const QList<LiveTaskDetail> active = content.activeTasks();
    const std::optional<LiveTaskDetail> primary = content.primaryTask();
    QString who;
    if (!visible.isEmpty()) {
        QStringList names;
        for (const AgentPanelOverview& row : visible)
            names.append(row.provider.name() + u" · "_s + row.activityLabel);
        who = LuneList::join(names);
    } else if (const auto provider = content.residentProvider()) {
        who = provider->name();
    } else {
        who = u"Ferrolune"_s;
    }
    QString detail;
    if (content.phase == LuneCompactPhase::Preview &&
        !(!active.isEmpty() && content.tasks.providers.size() >= 2))
        detail = LuneL(u"，{0}"_s, primary ? primary->title : hoverQuotaTitle);
    const QString action = primary ? LuneL(u"查看任务简报"_s) : LuneL(u"查看账户用量"_s);
    return LuneL(u"{0}，{1} 项活动任务{2}{3}，点按{4}"_s, who, active.size(), detail, QString(), action);
}

} // namespace

ResidentStrip ResidentStrip::make(const CompactPanelContent& content, const QString& hoverQuotaTitle)
{
    ResidentStrip strip;
    const QList<AgentPanelOverview> visible = content.visibleProviders();
    const QList<LiveTaskDetail> active = content.activeTasks();
    const std::optional<AgentProvider> resident = content.residentProvider();
    strip.indicatorActive = !active.isEmpty();
    if (visible.size() >= 2) {
        strip.layout = Layout::marks;
        for (qsizetype index = 0; index < std::min(visible.size(), markLimit); ++index) {
            const AgentPanelOverview& row = visible.at(index);
            strip.marks.append({row.provider.rawValue(), row.provider.name(),
                                row.provider.name() + u" · "_s + row.activityLabel, row.activeCount});
        }
        if (visible.size() > markLimit)
            strip.overflowText = u"+"_s + QString::number(visible.size() - markLimit);
    } else if (!active.isEmpty() && content.tasks.providers.size() >= 2) {
        strip.layout = Layout::groups;
        for (const CompactProviderTasks& group : content.tasks.providers) {
            const auto count = static_cast<int>(group.tasks.size());
            strip.marks.append({group.provider.rawValue(), group.provider.name(),
                                LuneL(u"{0} · {1} 项任务进行中"_s, group.provider.name(), count), count});
        }
    } else if (resident) {
        strip.layout = Layout::provider;
        strip.providerID = resident->rawValue();
        strip.providerName = resident->name();
    } else {
        strip.layout = Layout::brand;
        strip.providerName = u"Ferrolune"_s;
    }

    strip.needsAttention = content.store.codexRuntimeNeedsAttention;
    if (strip.needsAttention)
        strip.statusText = LuneL(u"状态待恢复"_s);
    else if (content.store.showingDemoData)
        strip.statusText = LuneL(u"示例"_s);
    else
        strip.statusText = LuneL(u"{0} 项"_s, active.size());

    strip.toolTip = content.primaryTask() ? LuneL(u"点按查看任务简报；悬停查看任务"_s)
                                          : LuneL(u"点按查看账户用量；悬停速览"_s);
    strip.accessibility = accessibilityText(content, hoverQuotaTitle);
    strip.height = std::max(content.topInset + 6, 36.0);
    return strip;
}

} // namespace ferrolune

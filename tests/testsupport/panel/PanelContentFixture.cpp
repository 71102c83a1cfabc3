#include "tests/testsupport/panel/PanelContentFixture.h"

#include "tests/testsupport/panel/FakePanelStore.h"

using namespace Qt::StringLiterals;

namespace ferrolune::test {

CompactPanelContent PanelContentFixture::make(const QStringList& tasks, const QList<AgentPanelOverview>& rows,
                                              LuneCompactPhase phase)
{
    CompactPanelContent content;
    qsizetype index = 0;
    for (const QString& entry : tasks) {
        const QString provider = entry.section(u':', 0, 0);
        const QString title = entry.contains(u':') ? entry.section(u':', 1) : provider;
        content.store.liveTasks.append(
            FakePanelStore::runningTask(provider + u'-' + QString::number(index++), provider, title, now));
    }
    content.store.overview = rows;
    content.providers = rows;
    content.tasks = CompactPanelContent::snapshot(content.store);
    content.phase = phase;
    return content;
}

AgentPanelOverview PanelContentFixture::row(const QString& provider, std::optional<UsageSnapshot> quota)
{
    AgentPanelOverview row;
    row.provider = AgentProvider(provider);
    row.connectionLabel = u"已连接"_s;
    row.activityLabel = u"1 项进行中"_s;
    row.quota = std::move(quota);
    row.quotaFallback = u"额度未读取"_s;
    return row;
}

UsageSnapshot PanelContentFixture::usage(const QString& provider, const QList<std::optional<double>>& used)
{
    UsageSnapshot snapshot;
    snapshot.provider = AgentProvider(provider);
    snapshot.updatedAt = now - 60;
    int index = 0;
    for (const std::optional<double>& share : used) {
        QuotaWindow window;
        window.id = u"window-"_s + QString::number(index++);
        window.label = u"5 小时额度"_s;
        window.usedPercent = share;
        snapshot.windows.append(window);
    }
    return snapshot;
}

LuneUIConfiguration PanelContentFixture::configuration(bool usage, bool quotaInHeader, bool remaining)
{
    LuneUIConfiguration ui;
    if (!usage)
        ui.enabled.erase(LuneFeature::usage);
    ui.quotaInHeader = quotaInHeader;
    ui.quotaRemaining = remaining;
    return ui;
}

} // namespace ferrolune::test

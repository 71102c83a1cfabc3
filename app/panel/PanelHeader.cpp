#include "app/panel/PanelHeader.h"

#include "app/panel/HoverPreview.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace ferrolune {

QString PanelHeader::countTextOf(const CompactPanelContent& content)
{
    if (content.store.showingDemoData)
        return LuneL(u"示例"_s);
    const qsizetype agents = content.visibleProviders().size();
    const qsizetype tasks = content.activeTasks().size();
    if (agents < 2)
        return LuneL(u"{0} 项任务"_s, tasks);
    return LuneL(u"{0} 个 Agent · {1} 项任务"_s, agents, tasks);
}

QString PanelHeader::chipLabelText(const QString& windowLabel)
{
    const QStringList pieces = windowLabel.split(u" · "_s);
    return LuneLocalization::shared().display(pieces.isEmpty() ? windowLabel : pieces.last());
}

PanelHeader PanelHeader::make(const CompactPanelContent& content, const LuneUIConfiguration& ui, bool preview,
                              const QLocale& locale)
{
    PanelHeader header;
    header.showsBack = !preview && content.focusedTask().has_value();
    header.countText = countTextOf(content);
    const std::optional<UsageSnapshot> usage = HoverPreview::currentQuota(content, ui);
    if (!usage || usage->windows.isEmpty())
        return header;
    const QuotaWindow& window = usage->windows.first();
    header.showsChip = true;
    header.chipProvider = usage->provider.rawValue();
    header.chipLabel = chipLabelText(window.label);
    header.chipValue = ui.quotaRemaining ? LuneL(u"余 "_s) + window.valueText(true)
                                         : LuneL(u"已用 "_s) + window.valueText(false);
    const QDateTime updated =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(unixFromInstant(usage->updatedAt) * 1000));
    header.chipToolTip = LuneL(u"{0} 账户共享额度 · 更新 {1}"_s, usage->provider.name(),
                               locale.toString(updated.time(), QLocale::ShortFormat));
    return header;
}

} // namespace ferrolune

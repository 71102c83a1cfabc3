#include "app/panel/HoverPreviewModel.h"

#include "core/json/JsonEnum.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

QString HoverPreviewModel::kind() const
{
    return rawValueString(m_preview.kind);
}

QList<HoverPreviewRow> HoverPreviewModel::rows() const
{
    QList<HoverPreviewRow> rows;
    for (const HoverPreview::ProviderRow& row : m_preview.rows)
        rows.append({row.provider, row.name, row.countText, row.title});
    return rows;
}

void HoverPreviewModel::refresh()
{
    const HoverPreview preview =
        panel() ? HoverPreview::make(panel()->content(), configuration()) : HoverPreview{};
    const bool needs = panel() && panel()->content().store.codexRuntimeNeedsAttention;
    const QString status = panel() ? panel()->content().store.codexRuntimeStatusLabel : QString();
    if (preview == m_preview && needs == m_needsAttention && status == m_runtimeStatus)
        return;
    m_preview = preview;
    m_needsAttention = needs;
    m_runtimeStatus = status;
    Q_EMIT changed();
}

void HoverPreviewModel::toggle()
{
    if (panel())
        panel()->toggle();
}

void HoverPreviewModel::recover()
{
    if (PanelStore* target = store())
        target->recoverCodexRuntime();
}

QList<std::pair<QString, QString>> HoverPreviewModel::textKeys() const
{
    return {{u"cardHelp"_s, u"点按查看任务简报"_s}, {u"recover"_s, u"恢复实时状态"_s}};
}

} // namespace ferrolune

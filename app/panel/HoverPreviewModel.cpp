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

} // namespace ferrolune

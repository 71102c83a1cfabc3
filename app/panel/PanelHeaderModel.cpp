#include "app/panel/PanelHeaderModel.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

void PanelHeaderModel::setPreview(bool preview)
{
    if (m_preview == preview)
        return;
    m_preview = preview;
    refresh();
    Q_EMIT changed();
}

void PanelHeaderModel::refresh()
{
    const PanelHeader header =
        panel() ? PanelHeader::make(panel()->content(), configuration(), m_preview) : PanelHeader{};
    if (header == m_header)
        return;
    m_header = header;
    Q_EMIT changed();
}

void PanelHeaderModel::back()
{
    if (panel())
        panel()->setFocusedSessionID(std::nullopt);
}

void PanelHeaderModel::openQuota()
{
    if (!panel())
        return;
    if (!m_preview) {
        panel()->showPanelPage(WorkbenchPage::usage);
        return;
    }
    if (PanelStore* target = store())
        target->showPage(WorkbenchPage::usage);
    open();
}

void PanelHeaderModel::openSettings()
{
    if (PanelStore* target = store())
        target->showSettings();
    open();
}

void PanelHeaderModel::collapse()
{
    if (panel())
        panel()->requestCollapse();
}

} // namespace ferrolune

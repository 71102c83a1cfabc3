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

QList<std::pair<QString, QString>> PanelHeaderModel::textKeys() const
{
    return {{u"back"_s, u"返回任务列表"_s},
            {u"countHelp"_s, u"统计已确认正在执行的任务"_s},
            {u"settings"_s, u"连接与设置"_s},
            {u"settingsHelp"_s, u"连接、外观与设置"_s},
            {u"collapse"_s, u"收起顶部面板"_s}};
}

} // namespace ferrolune

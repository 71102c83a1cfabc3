#include "app/panel/ContinuityListModel.h"

#include "app/design/LuneDateTexts.h"
#include "core/json/JsonEnum.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

QString ContinuityListModel::header() const
{
    return rawValueString(m_list.header);
}

QList<PanelContinuityRow> ContinuityListModel::rows() const
{
    QList<PanelContinuityRow> rows;
    for (const ContinuityList::Row& row : m_list.rows)
        rows.append({row.id, row.isRecord, row.title, row.detail, row.trailing});
    return rows;
}

void ContinuityListModel::refresh()
{
    // Due-ness and idle days count at the moment of drawing.
    const ContinuityList list = panel()
                                    ? ContinuityList::make(panel()->content().store, panel()->observedAt(),
                                                           LuneDateTexts::relativeTime)
                                    : ContinuityList{};
    if (list == m_list)
        return;
    m_list = list;
    Q_EMIT changed();
}

void ContinuityListModel::openContinuityPage()
{
    if (PanelStore* target = store())
        target->showPage(WorkbenchPage::continuity);
    open();
}

void ContinuityListModel::openRow(const QString& id, bool isRecord)
{
    if (PanelStore* target = store()) {
        if (isRecord) {
            target->openRecord(id);
        } else {
            target->setContinuityFilter(u"闲置项目"_s);
            target->setSelectedIdleProjectID(id);
            target->showPage(WorkbenchPage::continuity);
        }
    }
    open();
}

void ContinuityListModel::openFooter()
{
    if (PanelStore* target = store()) {
        if (m_list.footer == ContinuityList::Footer::dueRecords)
            target->openRecord(m_list.firstDueID);
        else if (m_list.footer == ContinuityList::Footer::idleProjects)
            target->openIdleProjects();
    }
    open();
}

QList<std::pair<QString, QString>> ContinuityListModel::textKeys() const
{
    return {{u"errorTitle"_s, u"提醒状态暂不可用"_s},
            {u"errorDetail"_s, u"原进度记录仍保留，请重新读取提醒状态"_s},
            {u"repair"_s, u"打开工作台修复"_s},
            {u"emptyTitle"_s, u"现在没有待回看的事"_s},
            {u"openPage"_s, u"查看接着做"_s},
            {u"openPageHelp"_s, u"提醒遵循你的安静时段与稍后提醒设置"_s}};
}

} // namespace ferrolune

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

} // namespace ferrolune

#include "app/panel/TaskViewModel.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

void TaskViewModel::setTaskID(const QString& id)
{
    if (m_taskID == id)
        return;
    m_taskID = id;
    refresh();
    Q_EMIT changed();
}

void TaskViewModel::refresh()
{
    std::optional<LiveTaskDetail> task;
    if (panel()) {
        for (const LiveTaskDetail& candidate : panel()->content().tasks.all) {
            if (candidate.id == m_taskID) {
                task = candidate;
                break;
            }
        }
    }
    const TaskPresentation view =
        task ? TaskPresentation::make(*task, panel()->content().store, configuration()) : TaskPresentation{};
    if (view == m_view && task.has_value() == m_present)
        return;
    m_view = view;
    m_present = task.has_value();
    Q_EMIT changed();
}

void TaskViewModel::openSource()
{
    if (PanelStore* target = store(); target && m_view.hasActions && m_view.sourceEnabled)
        target->openSourceAgent(m_taskID);
}

void TaskViewModel::viewActivity()
{
    if (PanelStore* target = store())
        target->openSession(m_taskID);
    open();
}

} // namespace ferrolune

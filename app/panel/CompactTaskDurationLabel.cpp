#include "app/panel/CompactTaskDurationLabel.h"

namespace ferrolune {

CompactTaskDurationLabel::CompactTaskDurationLabel(QObject* parent) : QObject(parent)
{
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &CompactTaskDurationLabel::refresh);
    refresh();
}

void CompactTaskDurationLabel::setPanel(CompactPanelModel* panel)
{
    if (m_panel == panel)
        return;
    disconnect(m_panelConnection);
    m_panel = panel;
    if (panel)
        m_panelConnection =
            connect(panel, &CompactPanelModel::contentChanged, this, &CompactTaskDurationLabel::refresh);
    refresh();
}

void CompactTaskDurationLabel::setTaskID(const QString& id)
{
    if (m_taskID == id)
        return;
    m_taskID = id;
    refresh();
}

void CompactTaskDurationLabel::refresh()
{
    std::optional<LiveTaskDetail> task;
    if (m_panel) {
        for (const LiveTaskDetail& candidate : m_panel->content().tasks.all) {
            if (candidate.id == m_taskID) {
                task = candidate;
                break;
            }
        }
    }
    if (!task) {
        m_tick.stop();
        m_label = CompactTaskDuration::label(LiveTaskDetail{}, 0);
    } else if (CompactTaskDuration::counts(*task)) {
        if (!m_tick.isActive())
            m_tick.start();
        m_label = CompactTaskDuration::label(*task, currentInstant());
    } else {
        m_tick.stop();
        m_label = CompactTaskDuration::label(*task, m_panel->observedAt());
    }
    Q_EMIT changed();
}

} // namespace ferrolune

#pragma once

#include "app/panel/PanelPartModel.h"
#include "app/panel/TaskPresentation.h"

#include <QColor>

namespace ferrolune {

// One live task's overview and detail for QML, at the panel's observation instant.
class TaskViewModel : public ferrolune::PanelPartModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString taskID READ taskID WRITE setTaskID NOTIFY changed)
    // The task is among the panel's running tasks.
    Q_PROPERTY(bool present READ present NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString provider READ provider NOTIFY changed)
    Q_PROPERTY(QString providerName READ providerName NOTIFY changed)
    // The agent's name and the title, as a card of the task is announced.
    Q_PROPERTY(QString cardTitle READ cardTitle NOTIFY changed)
    Q_PROPERTY(QString phaseLabel READ phaseLabel NOTIFY changed)
    Q_PROPERTY(QColor phaseColor READ phaseColor NOTIFY changed)
    Q_PROPERTY(bool indicatorActive READ indicatorActive NOTIFY changed)
    Q_PROPERTY(bool showsModel READ showsModel NOTIFY changed)
    Q_PROPERTY(QString modelText READ modelText NOTIFY changed)
    Q_PROPERTY(QString modelToolTip READ modelToolTip NOTIFY changed)
    Q_PROPERTY(bool showsMetrics READ showsMetrics NOTIFY changed)
    Q_PROPERTY(QString scopeText READ scopeText NOTIFY changed)
    Q_PROPERTY(QString scopeToolTip READ scopeToolTip NOTIFY changed)
    Q_PROPERTY(QString cpuText READ cpuText NOTIFY changed)
    Q_PROPERTY(QString memoryText READ memoryText NOTIFY changed)
    Q_PROPERTY(bool hasActions READ hasActions NOTIFY changed)
    Q_PROPERTY(QString sourceLabel READ sourceLabel NOTIFY changed)
    Q_PROPERTY(bool sourceEnabled READ sourceEnabled NOTIFY changed)
    Q_PROPERTY(QString sourceToolTip READ sourceToolTip NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    using PanelPartModel::PanelPartModel;

    QString taskID() const { return m_taskID; }
    void setTaskID(const QString& id);
    bool present() const { return m_present; }
    const TaskPresentation& presentation() const { return m_view; }
    QString title() const { return m_view.title; }
    QString provider() const { return m_view.provider; }
    QString providerName() const { return m_view.providerName; }
    QString cardTitle() const { return m_view.providerName + QStringLiteral(" · ") + m_view.title; }
    QString phaseLabel() const { return m_view.phaseLabel; }
    QColor phaseColor() const { return m_view.phaseTone.resolve(); }
    bool indicatorActive() const { return m_view.indicatorActive; }
    bool showsModel() const { return m_view.showsModel; }
    QString modelText() const { return m_view.modelText; }
    QString modelToolTip() const { return m_view.modelToolTip; }
    bool showsMetrics() const { return m_view.showsMetrics; }
    QString scopeText() const { return m_view.scopeText; }
    QString scopeToolTip() const { return m_view.scopeToolTip; }
    QString cpuText() const { return m_view.cpuText; }
    QString memoryText() const { return m_view.memoryText; }
    bool hasActions() const { return m_view.hasActions; }
    QString sourceLabel() const { return m_view.sourceLabel; }
    bool sourceEnabled() const { return m_view.sourceEnabled; }
    QString sourceToolTip() const { return m_view.sourceToolTip; }
    QString errorText() const { return m_view.errorText; }

    Q_INVOKABLE void openSource();
    // The workbench on its sessions page with this session selected.
    Q_INVOKABLE void viewActivity();

protected:
    void refresh() override;

private:
    QString m_taskID;
    bool m_present = false;
    TaskPresentation m_view;
};

} // namespace ferrolune

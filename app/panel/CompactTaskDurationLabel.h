#pragma once

#include "app/panel/CompactPanelModel.h"
#include "core/panel/CompactTaskDuration.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQmlIntegration>

namespace ferrolune {

// The run time of one of the panel's running tasks: counts up once a second while the task's
// run is open, otherwise shows it at the panel's observation instant.
class CompactTaskDurationLabel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ferrolune::CompactPanelModel* panel READ panel WRITE setPanel NOTIFY changed)
    Q_PROPERTY(QString taskID READ taskID WRITE setTaskID NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString toolTip READ toolTip NOTIFY changed)
    // No run time is known: drawn muted.
    Q_PROPERTY(bool placeholder READ placeholder NOTIFY changed)

public:
    explicit CompactTaskDurationLabel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(CompactTaskDurationLabel)

    CompactPanelModel* panel() const { return m_panel; }
    void setPanel(CompactPanelModel* panel);
    QString taskID() const { return m_taskID; }
    void setTaskID(const QString& id);
    QString text() const { return m_label.text; }
    QString toolTip() const { return m_label.toolTip; }
    bool placeholder() const { return m_label.isPlaceholder; }

Q_SIGNALS:
    void changed();

private:
    void refresh();

    QPointer<CompactPanelModel> m_panel;
    QMetaObject::Connection m_panelConnection;
    QString m_taskID;
    CompactTaskDuration m_label;
    QTimer m_tick;
};

} // namespace ferrolune

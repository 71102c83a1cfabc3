#pragma once

#include "app/panel/CompactPanelModel.h"

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

namespace ferrolune {

// One view of the opened panel as QML reads it: follows the panel's content and the palette,
// and reaches the store and the panel's requests through the panel. Subclasses name it with
// its namespace: QML's type registration takes a base class's name as written.
class PanelPartModel : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(ferrolune::CompactPanelModel* panel READ panel WRITE setPanel NOTIFY panelChanged)

public:
    explicit PanelPartModel(QObject* parent = nullptr);
    ~PanelPartModel() override = default;
    Q_DISABLE_COPY_MOVE(PanelPartModel)

    CompactPanelModel* panel() const { return m_panel; }
    void setPanel(CompactPanelModel* panel);

Q_SIGNALS:
    void panelChanged();
    void changed();

protected:
    // Recomputes from the panel's current content and announces `changed` when it differs.
    virtual void refresh() = 0;
    PanelStore* store() const { return m_panel ? m_panel->store() : nullptr; }
    LuneUIConfiguration configuration() const
    {
        return m_panel ? m_panel->configuration() : LuneUIConfiguration{};
    }
    // Every operation on the store ran: bring up the workbench.
    void open() const;

private:
    QPointer<CompactPanelModel> m_panel;
    QMetaObject::Connection m_connection;
};

} // namespace ferrolune

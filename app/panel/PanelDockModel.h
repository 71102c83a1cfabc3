#pragma once

#include "app/panel/PanelDock.h"
#include "app/panel/PanelDockButton.h"
#include "app/panel/PanelPartModel.h"

namespace ferrolune {

// The dock under the opened panel for QML.
class PanelDockModel : public ferrolune::PanelPartModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<ferrolune::PanelDockButton> buttons READ buttons NOTIFY changed)
    Q_PROPERTY(double barWidth READ barWidth NOTIFY changed)
    Q_PROPERTY(double buttonWidth READ buttonWidth NOTIFY changed)

public:
    using PanelPartModel::PanelPartModel;

    QList<PanelDockButton> buttons() const;
    double barWidth() const { return PanelDock::width(m_buttons.size(), buttonWidth()); }
    double buttonWidth() const { return PanelDock::buttonWidthFor(m_buttons); }

    // A page button: that page, with no task focused and no provider selected.
    Q_INVOKABLE void select(const QString& page);
    // The workbench where the panel is: the focused task's session, else the panel's page.
    Q_INVOKABLE void openWorkbench();

protected:
    void refresh() override;

private:
    QList<PanelDock::Button> m_buttons;
    WorkbenchPage m_page = WorkbenchPage::usage;
};

} // namespace ferrolune

#include "app/panel/PanelDockModel.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

QList<PanelDockButton> PanelDockModel::buttons() const
{
    QList<PanelDockButton> buttons;
    for (const PanelDock::Button& button : m_buttons)
        buttons.append({rawValue(button.page), button.title, button.symbol, button.accessibleName,
                        button.page == m_page});
    return buttons;
}

void PanelDockModel::refresh()
{
    const QList<PanelDock::Button> buttons = PanelDock::buttons(configuration().enabled);
    const WorkbenchPage page = panel() ? panel()->content().page : WorkbenchPage::usage;
    if (buttons == m_buttons && page == m_page)
        return;
    m_buttons = buttons;
    m_page = page;
    Q_EMIT changed();
}

void PanelDockModel::select(const QString& page)
{
    if (const std::optional<WorkbenchPage> chosen = workbenchPage(page); chosen && panel())
        panel()->showPanelPage(*chosen);
}

void PanelDockModel::openWorkbench()
{
    if (!panel())
        return;
    if (PanelStore* target = store()) {
        if (const std::optional<QString>& focused = panel()->content().focusedSessionID)
            target->openSession(*focused);
        else
            target->showPage(panel()->content().page);
    }
    open();
}

} // namespace ferrolune

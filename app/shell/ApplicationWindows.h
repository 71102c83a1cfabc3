#pragma once

#include "app/shell/WindowStacking.h"

#include <QList>
#include <QPointer>
#include <QWindow>

namespace ferrolune {

// The application's titled windows (the workbench, pop-outs, About, alerts) as the menu's Close,
// Minimize and Hide see them. The top panel and the tray icon, frameless, are not among them.
class ApplicationWindows final
{
public:
    static bool isTitled(const QWindow& window);
    // The titled window that has the keyboard, or none.
    static QWindow* keyWindow();

    // Hides every shown titled window and keeps them, in the order they were stacked, for restore().
    void hide();
    // Shows again what hide() put away, each once and not minimised, stacked as they were: the
    // one in front before comes back in front, with the keyboard. `asked` (the window the user
    // asked for) is shown too: where it was if hide() put it away, else in front.
    void restore(QWindow& asked);

private:
    WindowStacking m_stacking;
    // Bottom first.
    QList<QPointer<QWindow>> m_hidden;
};

} // namespace ferrolune

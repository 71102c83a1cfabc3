#pragma once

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

    // Hides every shown titled window and keeps them for restore().
    void hide();
    // Shows again what hide() put away, each once and not minimised.
    void restore();

private:
    QList<QPointer<QWindow>> m_hidden;
};

} // namespace ferrolune

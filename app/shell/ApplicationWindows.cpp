#include "app/shell/ApplicationWindows.h"

#include <QGuiApplication>
#include <utility>

namespace ferrolune {

bool ApplicationWindows::isTitled(const QWindow& window)
{
    const Qt::WindowType type = window.type();
    return window.isTopLevel() && (type == Qt::Window || type == Qt::Dialog) &&
           !window.flags().testFlag(Qt::FramelessWindowHint);
}

QWindow* ApplicationWindows::keyWindow()
{
    QWindow* focused = QGuiApplication::focusWindow();
    return focused && isTitled(*focused) ? focused : nullptr;
}

void ApplicationWindows::hide()
{
    const QList<QWindow*> windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows) {
        if (!window->isVisible() || !isTitled(*window))
            continue;
        m_hidden.append(window);
        window->hide();
    }
}

void ApplicationWindows::restore()
{
    const QList<QPointer<QWindow>> hidden = std::exchange(m_hidden, {});
    for (const QPointer<QWindow>& window : hidden) {
        // Already back (a pop-out opened again) or gone.
        if (!window || window->isVisible())
            continue;
        // Shown as a window, never minimised: a desktop that restored a minimised window without
        // saying so would otherwise have it come back minimised, and the user asked to see it.
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
        window->show();
    }
}

} // namespace ferrolune

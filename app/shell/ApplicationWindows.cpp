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
        m_hidden.append({window, window->windowStates().testFlag(Qt::WindowMinimized)});
        window->hide();
    }
}

void ApplicationWindows::restore()
{
    const QList<Hidden> hidden = std::exchange(m_hidden, {});
    for (const Hidden& entry : hidden) {
        // Already back (a pop-out opened again) or gone.
        if (!entry.window || entry.window->isVisible())
            continue;
        if (entry.minimized)
            entry.window->showMinimized();
        else
            entry.window->show();
    }
}

} // namespace ferrolune

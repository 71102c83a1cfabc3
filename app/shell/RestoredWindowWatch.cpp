#include "app/shell/RestoredWindowWatch.h"

#include <QEvent>

namespace ferrolune {

RestoredWindowWatch::RestoredWindowWatch(QWindow& window) : QObject(&window), m_window(&window)
{
    window.installEventFilter(this);
}

void RestoredWindowWatch::watch(QWindow& window)
{
    if (!window.findChild<RestoredWindowWatch*>(QString(), Qt::FindDirectChildrenOnly))
        new RestoredWindowWatch(window);
}

bool RestoredWindowWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Expose || watched != m_window)
        return false;
    const bool minimized = m_window->windowStates().testFlag(Qt::WindowMinimized);
    if (!minimized) {
        m_offScreenWhileMinimized = false;
    } else if (!m_window->isExposed()) {
        // Only the desktop's doing counts: a window the application hides leaves the screen too.
        if (m_window->isVisible())
            m_offScreenWhileMinimized = true;
    } else if (m_offScreenWhileMinimized) {
        m_offScreenWhileMinimized = false;
        // Outside the delivery of the exposure, which the window still has to draw.
        QMetaObject::invokeMethod(this, &RestoredWindowWatch::forgetMinimized, Qt::QueuedConnection);
    }
    return false;
}

void RestoredWindowWatch::forgetMinimized()
{
    if (m_window && m_window->isExposed() && m_window->windowStates().testFlag(Qt::WindowMinimized))
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
}

} // namespace ferrolune

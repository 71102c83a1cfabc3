#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWindow>

namespace ferrolune {

// The order in which the application's windows lie on the screen: the X server's stacking where
// there is one, else the order in which they last took the keyboard.
class WindowStacking final
{
public:
    WindowStacking();
    ~WindowStacking();
    Q_DISABLE_COPY_MOVE(WindowStacking)

    // `windows` from the bottom to the top; those the order knows nothing of lie below the others,
    // as they were given.
    QList<QWindow*> bottomToTop(QList<QWindow*> windows) const;

private:
    void activated(QWindow* window);

    // The least recently activated first.
    QList<QPointer<QWindow>> m_activation;
    QMetaObject::Connection m_focus;
};

} // namespace ferrolune

#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

namespace ferrolune {

// Keeps a window's minimised state true to the screen. Some window managers show a minimised
// window again without telling Qt, which then still holds it minimised: hidden and shown again
// (Hide, then Open Workspace) it would come back minimised. A window that left the screen while
// minimised and is drawn on it again was restored by the desktop.
class RestoredWindowWatch final : public QObject
{
    Q_OBJECT

public:
    // Watches `window` for as long as it lives.
    static void watch(QWindow& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit RestoredWindowWatch(QWindow& window);
    void forgetMinimized();

    QPointer<QWindow> m_window;
    bool m_offScreenWhileMinimized = false;
};

} // namespace ferrolune

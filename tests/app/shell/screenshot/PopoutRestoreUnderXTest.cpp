#include "ApplicationUnderX.h"
#include "app/shell/ApplicationWindows.h"
#include "app/shell/LunePopoutWindows.h"
#include "core/model/AgentSession.h"

#include <QQuickWindow>
#include <QTest>
#include <xcb/xcb.h>

namespace ferrolune::test::popoutRestoreUnderXTest {
namespace {

using namespace Qt::StringLiterals;

using PopoutRestoreUnderX = ApplicationUnderX;

// A window manager that minimises and restores a window by unmapping and mapping it, without
// telling the window so through its state properties.
class QuietWindowManager
{
public:
    QuietWindowManager() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~QuietWindowManager() { xcb_disconnect(m_connection); }
    QuietWindowManager(const QuietWindowManager&) = delete;
    QuietWindowManager& operator=(const QuietWindowManager&) = delete;

    void iconify(const QWindow& window)
    {
        act(xcb_unmap_window(m_connection, static_cast<xcb_window_t>(window.winId())));
    }
    void restore(const QWindow& window)
    {
        act(xcb_map_window(m_connection, static_cast<xcb_window_t>(window.winId())));
    }

private:
    void act(xcb_void_cookie_t) { xcb_flush(m_connection); }

    xcb_connection_t* m_connection;
};

// Ctrl+M minimises a pop-out, the desktop restores it, Hide puts the windows away and the next
// Open Workspace shows them: the pop-out comes back as the normal window the user last saw. (A
// pop-out still minimised at Hide comes back as a window too: the menu's tests show that offscreen.)
TEST_F(PopoutRestoreUnderX, APopoutTheDesktopRestoredComesBackNormal)
{
    LunePopoutWindows popouts([] { return true; }, [](const AgentSession&) { return new QQuickWindow; });
    const auto open = [&](const QString& id) {
        AgentSession session;
        session.id = id;
        session.title = u"会话 "_s + id;
        popouts.open(session);
        return popouts.window(id);
    };
    QQuickWindow* restored = open(u"a"_s);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(restored));

    QuietWindowManager desktop;
    restored->showMinimized();
    desktop.iconify(*restored);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !restored->isExposed(); }, 5000));
    desktop.restore(*restored);
    ASSERT_TRUE(QTest::qWaitFor([&] { return restored->isExposed(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return restored->visibility() == QWindow::Windowed; }, 5000))
        << "still taken for minimised: " << restored->visibility();

    ApplicationWindows hidden;
    hidden.hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !restored->isVisible(); }, 5000));
    hidden.restore();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(restored));
    EXPECT_EQ(restored->visibility(), QWindow::Windowed);
    popouts.closeAll();
}

} // namespace
} // namespace ferrolune::test::popoutRestoreUnderXTest

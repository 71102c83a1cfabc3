#include "ApplicationUnderX.h"
#include "app/shell/ApplicationWindows.h"
#include "app/shell/LunePopoutWindows.h"
#include "core/model/AgentSession.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>
#include <cstdlib>
#include <memory>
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
    hidden.restore(*restored);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(restored));
    EXPECT_EQ(restored->visibility(), QWindow::Windowed);
    popouts.closeAll();
}

// The root's children bottom first, as the X server stacks them, read on a connection of its own.
QList<xcb_window_t> serverStacking()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    QList<xcb_window_t> children;
    if (xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr)) {
        const xcb_window_t* ids = xcb_query_tree_children(tree);
        children = QList<xcb_window_t>(ids, ids + xcb_query_tree_children_length(tree));
        std::free(tree);
    }
    xcb_disconnect(connection);
    return children;
}

// Hide and the next Open Workspace, with no window manager: the windows come back stacked as
// they lay, read from the X server (here raising without activating, so the order in which
// they took the keyboard says otherwise), and the one in front has the keyboard. A workbench
// that was closed at Hide comes in front of what returns, as asked.
TEST_F(PopoutRestoreUnderX, HiddenWindowsComeBackStackedAsTheyLay)
{
    enum Window
    {
        workbench,
        first,
        second
    };
    struct Case
    {
        const char* name;
        // Bottom to top before Hide.
        QList<Window> stacked;
        bool workbenchClosed = false;
        // Bottom to top after Open Workspace.
        QList<Window> expected;
    };
    const Case cases[] = {
        {"a pop-out in front", {workbench, first}, false, {workbench, first}},
        {"the workbench in front", {first, workbench}, false, {first, workbench}},
        {"the workbench between", {second, workbench, first}, false, {second, workbench, first}},
        {"the workbench closed", {first, second}, true, {first, second, workbench}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QQuickWindow> windows[3];
        for (auto& window : windows) {
            window = std::make_unique<QQuickWindow>();
            window->resize(320, 240);
        }
        // Each shown and activated in the opposite order, then raised into the order stacked.
        for (auto it = c.stacked.rbegin(); it != c.stacked.rend(); ++it) {
            QQuickWindow& window = *windows[*it];
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            window.requestActivate();
            ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == &window; }, 5000));
        }
        for (const Window raised : c.stacked)
            windows[raised]->raise();
        const auto order = [&] {
            QList<Window> found;
            for (const xcb_window_t id : serverStacking()) {
                for (const Window window : {workbench, first, second}) {
                    if (windows[window]->isVisible() &&
                        static_cast<xcb_window_t>(windows[window]->winId()) == id)
                        found.append(window);
                }
            }
            return found;
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return order() == c.stacked; }, 5000));
        if (c.workbenchClosed)
            windows[workbench]->hide();

        ApplicationWindows hidden;
        hidden.hide();
        for (const auto& window : windows)
            EXPECT_FALSE(window->isVisible());
        hidden.restore(*windows[workbench]);
        EXPECT_TRUE(QTest::qWaitFor([&] { return order() == c.expected; }, 5000)) << "stacked " << [&] {
            std::string text;
            for (const Window window : order())
                text += std::to_string(window) + ' ';
            return text;
        }();
        QQuickWindow* front = windows[c.expected.constLast()].get();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == front; }, 5000));
    }
}

} // namespace
} // namespace ferrolune::test::popoutRestoreUnderXTest

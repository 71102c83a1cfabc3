#include "DelegateFixture.h"
#include "NamedItem.h"
#include "app/shell/LuneMainMenu.h"
#include "app/shell/LunePopoutWindows.h"
#include "app/shell/WorkbenchWindow.h"
#include "app/store/FerroluneStore.h"
#include "core/localization/LuneLocalization.h"
#include "core/model/AgentSession.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace ferrolune::test::menuWindowsTest {
namespace {

using namespace Qt::StringLiterals;

// The application's menu over the real workbench window, its pop-outs and About, offscreen: the
// menu's window entries act on the window that has the keyboard.
class MenuWindows : public DelegateFixture
{
protected:
    void SetUp() override
    {
        sharedSettings = true;
        LuneLocalization::shared().setSelection(LuneLanguage::simplifiedChinese);
        adjustShellServices = [this](ShellServices& services) {
            auto window = std::make_unique<WorkbenchWindow>([] {}, menu);
            workbench = window.get();
            services.workbench = std::move(window);
        };
        makeDelegate();
        ASSERT_EQ(delegate->applicationDidFinishLaunching(), std::nullopt);
        menu.configure();
        delegate->presentWorkbench();
        ASSERT_TRUE(QTest::qWaitFor([&] { return workbench->window() != nullptr; }, 10000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(workbench->window()));
        // The top panel's stand-in: frameless, it is no window Close, Minimize or Hide act on.
        strip.setFlags(Qt::Tool | Qt::FramelessWindowHint);
        strip.resize(200, 20);
        strip.show();
    }

    void TearDown() override
    {
        popouts.closeAll();
        delegate.reset();
        LuneLocalization::shared().setSelection(startLanguage);
    }

    LuneMainMenu::Actions actions()
    {
        LuneMainMenu::Actions actions;
        actions.showWorkbench = [this] { delegate->presentWorkbench(); };
        actions.showSettings = [this] { delegate->showSettings(); };
        actions.toggleCompactPanel = [this] { ++panelToggles; };
        actions.hide = [this] { workbench->hideApplication(); };
        actions.workbench = [this]() -> QWindow* { return workbench ? workbench->window() : nullptr; };
        actions.settingsShown = [this] { return delegate->store()->showSettings(); };
        actions.popouts = [this] { return popouts.windows(); };
        return actions;
    }

    QQuickWindow* popout(const QString& id)
    {
        AgentSession session;
        session.id = id;
        session.title = u"会话 "_s + id;
        popouts.open(session);
        return popouts.window(id);
    }

    // About is the titled window the menu's first entry shows.
    QWindow* about()
    {
        QList<QWindow*> before;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->isVisible())
                before << window;
        }
        menu.head()->trigger(0);
        QWindow* found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QWindow* window : QGuiApplication::topLevelWindows()) {
                    if (window->isVisible() && !before.contains(window) &&
                        window->title() == menu.aboutName())
                        found = window;
                }
                return found != nullptr;
            },
            5000);
        return found;
    }

    // Gives `window` the keyboard and presses Ctrl with `key` there.
    static bool press(QWindow* window, Qt::Key key)
    {
        window->requestActivate();
        if (!QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window; }, 5000))
            return false;
        QTest::keyClick(window, key, Qt::ControlModifier);
        return true;
    }

    static bool minimized(const QWindow* window) { return window->windowStates() & Qt::WindowMinimized; }

    QQuickItem* item(const QString& name) const
    {
        QQuickItem* found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                found = namedItem(workbench->window()->contentItem(), name, true);
                if (!found) {
                    // The sheet and the menu live in the window's overlay, beside the content.
                    const QList<QQuickItem*> layers =
                        workbench->window()->contentItem()->parentItem()->childItems();
                    for (QQuickItem* layer : layers) {
                        if (!found)
                            found = namedItem(layer, name, true);
                    }
                }
                return found && found->width() > 0;
            },
            10000);
        return found;
    }

    void click(QQuickItem* target)
    {
        const QPointF point = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(workbench->window(), Qt::LeftButton, {}, point.toPoint());
    }

    const LuneLanguage startLanguage = LuneLocalization::shared().selection();
    LuneMainMenu menu{actions()};
    WorkbenchWindow* workbench = nullptr;
    LunePopoutWindows popouts{
        [] { return true; },
        [this](const AgentSession& session) { return workbench->createPopout(session); }};
    QWindow strip;
    int panelToggles = 0;
};

TEST_F(MenuWindows, CloseAndMinimizeActOnTheWindowThatHasTheKeyboard)
{
    enum Key
    {
        pop,
        aboutKey,
        stripKey
    };
    struct Case
    {
        const char* name;
        Key key;
        Qt::Key shortcut;
        // Which window the entry acts on: the key window, or the workbench behind the strip.
        bool onWorkbench;
    };
    const Case cases[] = {
        {"close a pop-out", pop, Qt::Key_W, false},
        {"minimise a pop-out", pop, Qt::Key_M, false},
        {"close About", aboutKey, Qt::Key_W, false},
        {"minimise About", aboutKey, Qt::Key_M, false},
        {"close from the strip", stripKey, Qt::Key_W, true},
        {"minimise from the strip", stripKey, Qt::Key_M, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->presentWorkbench();
        QWindow* window = workbench->window();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->isVisible() && !minimized(window); }, 5000));
        QWindow* keyWindow = c.key == pop ? popout(u"a"_s) : (c.key == aboutKey ? about() : &strip);
        ASSERT_NE(keyWindow, nullptr);
        ASSERT_TRUE(press(keyWindow, c.shortcut));

        QWindow* target = c.onWorkbench ? window : keyWindow;
        QWindow* bystander = c.onWorkbench ? keyWindow : window;
        if (c.shortcut == Qt::Key_W)
            EXPECT_TRUE(QTest::qWaitFor([&] { return !target->isVisible(); }, 5000));
        else
            EXPECT_TRUE(QTest::qWaitFor([&] { return minimized(target); }, 5000));
        EXPECT_TRUE(bystander->isVisible());
        EXPECT_FALSE(minimized(bystander));
        // Closing About is its own Done: the menu no longer lists it.
        if (c.key == aboutKey && c.shortcut == Qt::Key_W) {
            EXPECT_FALSE(menu.aboutShown());
        }

        if (c.key == pop)
            keyWindow->hide();
        menu.closeAbout();
    }
}

// Hide puts away every titled window that was shown, and the next opening of the workbench
// brings back each of them as a window, a minimised one too (Qt may hold a window minimised
// that the desktop restored), but no window that was closed before.
TEST_F(MenuWindows, HideBringsBackEveryWindowItHid)
{
    QQuickWindow* shown = popout(u"a"_s);
    QQuickWindow* small = popout(u"b"_s);
    QQuickWindow* closed = popout(u"c"_s);
    small->showMinimized();
    closed->close();
    QWindow* aboutWindow = about();
    ASSERT_NE(aboutWindow, nullptr);
    QWindow* window = workbench->window();
    ASSERT_TRUE(press(shown, Qt::Key_H));

    const QList<QWindow*> hid{window, shown, small, aboutWindow};
    for (QWindow* hidden : hid)
        EXPECT_TRUE(QTest::qWaitFor([&] { return !hidden->isVisible(); }, 5000))
            << hidden->title().toStdString();
    EXPECT_TRUE(strip.isVisible());

    delegate->presentWorkbench();
    for (QWindow* back : hid)
        EXPECT_TRUE(QTest::qWaitFor([&] { return back->isVisible(); }, 5000)) << back->title().toStdString();
    EXPECT_FALSE(minimized(small));
    EXPECT_FALSE(minimized(shown));
    EXPECT_FALSE(closed->isVisible());
    EXPECT_TRUE(menu.aboutShown());
}

// Where the desktop has no stacking to read, the order the windows last took the keyboard
// stands for it: Open Workspace after Hide gives the keyboard back to the window that had it,
// a pop-out over the workbench too.
TEST_F(MenuWindows, HideGivesTheKeyboardBackToTheWindowInFront)
{
    QWindow* window = workbench->window();
    QQuickWindow* shown = popout(u"a"_s);
    for (QWindow* front : {static_cast<QWindow*>(shown), window, static_cast<QWindow*>(shown)}) {
        SCOPED_TRACE(front == window ? "the workbench in front" : "the pop-out in front");
        ASSERT_TRUE(press(front, Qt::Key_H));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible() && !shown->isVisible(); }, 5000));
        delegate->presentWorkbench();
        EXPECT_TRUE(window->isVisible() && shown->isVisible());
        // Offscreen, each window shown takes the keyboard too: the last word counts, and every
        // word was queued by the presentation.
        QCoreApplication::processEvents();
        EXPECT_EQ(QGuiApplication::focusWindow(), front);
    }
    // The settings asked for after Hide come in front of a pop-out that lay over the workbench.
    ASSERT_TRUE(press(shown, Qt::Key_H));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible() && !shown->isVisible(); }, 5000));
    delegate->showSettings();
    EXPECT_TRUE(window->isVisible() && shown->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::focusWindow(), window);
}

// Over the settings sheet the header's menu button still opens the menu, whose Edit entries act
// on the sheet's field; the rest of the window takes no click, and the key equivalents work.
TEST_F(MenuWindows, TheMenuIsReachedOverTheSettingsSheet)
{
    FerroluneStore& store = *delegate->store();
    ASSERT_TRUE(press(workbench->window(), Qt::Key_Comma));
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.showSettings(); }, 5000));
    QQuickItem* field = item(u"searchField"_s);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->window() == workbench->window(); }, 5000));
    field->forceActiveFocus();
    for (const QChar letter : u"shortcut"_s)
        QTest::keyClick(workbench->window(), letter.toLatin1());
    ASSERT_EQ(field->property("text").toString(), u"shortcut"_s);
    QMetaObject::invokeMethod(field, "selectAll");

    // A click on the navigation beside the sheet changes nothing.
    const WorkbenchPage page = store.page();
    QQuickItem* compact = item(u"compactButton"_s);
    ASSERT_NE(compact, nullptr);
    click(compact);
    EXPECT_EQ(panelToggles, 0);
    EXPECT_EQ(store.page(), page);

    QQuickItem* button = item(u"menuButton"_s);
    ASSERT_NE(button, nullptr);
    click(button);
    // The menu is a pop-up, not an item.
    QObject* mainMenu = workbench->window()->findChild<QObject*>(u"mainMenu"_s);
    ASSERT_NE(mainMenu, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainMenu->property("opened").toBool(); }, 5000));
    // Rows: undo, separator, cut, copy, paste, select all.
    ASSERT_TRUE(menu.editMenu()->data(menu.editMenu()->index(3), LuneMenuSection::EnabledRole).toBool());
    QTest::keyClick(workbench->window(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !mainMenu->property("visible").toBool(); }, 5000));
    EXPECT_TRUE(store.showSettings());
    // An entry acts once its menu has closed, on the field the menu was opened over.
    menu.editMenu()->trigger(3);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"shortcut"_s);

    // The Window menu lists the settings, and its keys work over the sheet.
    menu.prepare(nullptr);
    QStringList titles;
    for (const LuneMenuSection::Entry& entry : menu.windowMenu()->entries())
        titles << entry.title;
    EXPECT_TRUE(titles.contains(u"设置"_s)) << titles.join(u", "_s).toStdString();
    ASSERT_TRUE(press(workbench->window(), Qt::Key_2));
    EXPECT_EQ(panelToggles, 1);
}

} // namespace
} // namespace ferrolune::test::menuWindowsTest

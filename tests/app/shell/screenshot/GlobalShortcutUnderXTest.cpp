#include "ApplicationUnderX.h"
#include "app/design/LuneAppSettings.h"
#include "app/shell/LuneGlobalShortcut.h"
#include "app/shell/LuneShortcutRecorder.h"
#include "app/shell/X11Availability.h"
#include "core/localization/LuneL.h"
#include "platform/X11KeyGrab.h"
#include "testsupport/shell/ScreenshotHarness.h"

#include <QKeyEvent>
#include <QRasterWindow>
#include <QTest>
#include <xcb/xcb.h>

namespace ferrolune::test::globalShortcutUnderXTest {
namespace {

using namespace Qt::StringLiterals;

using GlobalShortcutUnderX = ApplicationUnderX;

constexpr std::uint32_t space = 49;
constexpr std::uint32_t letterK = 40;
constexpr std::uint32_t controlOption = LuneGlobalShortcut::controlKey | LuneGlobalShortcut::optionKey;

// Another X client, holding keys of its own.
class OtherClient
{
public:
    OtherClient() : m_connection(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_grab = std::make_unique<X11KeyGrab>(m_connection, screen->root);
    }
    ~OtherClient()
    {
        m_grab.reset();
        xcb_disconnect(m_connection);
    }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    X11KeyGrab& grab() { return *m_grab; }

private:
    xcb_connection_t* m_connection;
    std::unique_ptr<X11KeyGrab> m_grab;
};

TEST_F(GlobalShortcutUnderX, AKeyTakenElsewhereIsRefusedAndTheOldOneKeepsWorking)
{
    LuneAppSettings settings(nullptr);
    // The key grab itself, whatever session the test runs in.
    LuneGlobalShortcut shortcut(settings, nullptr);
    int presses = 0;
    shortcut.setAction([&presses] { ++presses; });
    ASSERT_TRUE(shortcut.registerKey(space, controlOption));
    ScreenshotHarness::xdotool({u"key"_s, u"ctrl+alt+space"_s});
    ASSERT_TRUE(QTest::qWaitFor([&] { return presses == 1; }, 5000));
    // With CapsLock on, too.
    ScreenshotHarness::xdotool({u"key"_s, u"Caps_Lock"_s, u"ctrl+alt+space"_s, u"Caps_Lock"_s});
    ASSERT_TRUE(QTest::qWaitFor([&] { return presses == 2; }, 5000));

    OtherClient other;
    ASSERT_EQ(other.grab().grab('k', X11KeyGrab::controlMask | X11KeyGrab::mod1Mask),
              X11KeyGrab::Result::grabbed);
    EXPECT_FALSE(shortcut.registerKey(letterK, controlOption));
    EXPECT_EQ(settings.shortcutError(), LuneL(u"该快捷键不可用或已被占用，请换一个组合。"_s));
    // The combination already held answers true and leaves the message.
    EXPECT_TRUE(shortcut.registerKey(space, controlOption));
    EXPECT_FALSE(settings.shortcutError().isEmpty());
    ScreenshotHarness::xdotool({u"key"_s, u"ctrl+alt+space"_s});
    ASSERT_TRUE(QTest::qWaitFor([&] { return presses == 3; }, 5000));

    // Released, the key is free for anyone.
    shortcut.release();
    EXPECT_EQ(other.grab().grab(' ', X11KeyGrab::controlMask | X11KeyGrab::mod1Mask),
              X11KeyGrab::Result::grabbed);
    other.grab().release();
    ScreenshotHarness::xdotool({u"key"_s, u"ctrl+alt+space"_s});
    QTest::qWait(300);
    EXPECT_EQ(presses, 3);
}

// An X error other than a key held elsewhere means the grab could not be set up: the message
// carries the X error code, and the next registration sets it up again.
TEST_F(GlobalShortcutUnderX, AGrabTheServerRefusesIsReportedWithItsCodeAndTriedAgain)
{
    LuneAppSettings settings(nullptr);
    const std::optional<X11Availability::Display> qtDisplay = X11Availability::display();
    ASSERT_TRUE(qtDisplay);
    // A window id nobody created: the server answers BadWindow (3).
    std::optional<X11Availability::Display> display =
        X11Availability::Display{qtDisplay->connection, xcb_generate_id(qtDisplay->connection)};
    LuneGlobalShortcut shortcut(settings, nullptr, [&display] { return display; });
    int presses = 0;
    shortcut.setAction([&presses] { ++presses; });
    EXPECT_FALSE(shortcut.registerKey(space, controlOption));
    EXPECT_EQ(settings.shortcutError(), LuneL(u"无法注册全局快捷键（{0}）。"_s, u"3"_s));

    display = qtDisplay;
    EXPECT_TRUE(shortcut.registerKey(space, controlOption));
    EXPECT_EQ(settings.shortcutError(), QString());
    ScreenshotHarness::xdotool({u"key"_s, u"ctrl+alt+space"_s});
    EXPECT_TRUE(QTest::qWaitFor([&] { return presses == 1; }, 5000));
}

// A window of the application holding the recorder, as the settings window does.
class RecorderWindow final : public QRasterWindow
{
public:
    explicit RecorderWindow(LuneShortcutRecorder& recorder) : m_recorder(recorder) { resize(150, 28); }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        m_recorder.keyPressed(event->key(), static_cast<int>(event->modifiers().toInt()));
    }

private:
    LuneShortcutRecorder& m_recorder;
};

// While recording, the key is not grabbed: the current key reaches the recorder instead of
// toggling the panel, and the shortcut works again once recording ends.
TEST_F(GlobalShortcutUnderX, WhileRecordingTheKeysReachTheRecorder)
{
    LuneAppSettings settings(nullptr);
    settings.configure(QString::fromStdString(temporary.file("data")));
    LuneGlobalShortcut shortcut(settings, nullptr);
    int presses = 0;
    shortcut.setAction([&presses] { ++presses; });
    ASSERT_TRUE(shortcut.registerKey(space, controlOption));
    LuneShortcutRecorder recorder(settings, shortcut);
    RecorderWindow window(recorder);
    window.show();
    window.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    OtherClient other;
    const std::uint16_t otherControlAlt = X11KeyGrab::controlMask | X11KeyGrab::mod1Mask;
    recorder.press();
    // Nothing of ours is held while recording, not even a key just found free.
    EXPECT_EQ(other.grab().grab(' ', otherControlAlt), X11KeyGrab::Result::grabbed);
    other.grab().release();
    ScreenshotHarness::xdotool({u"key"_s, u"ctrl+alt+k"_s});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.recording(); }, 5000));
    EXPECT_EQ(settings.value().shortcutKey, letterK);
    EXPECT_EQ(other.grab().grab('k', otherControlAlt), X11KeyGrab::Result::taken);
    ScreenshotHarness::xdotool({u"key"_s, u"ctrl+alt+k"_s});
    ASSERT_TRUE(QTest::qWaitFor([&] { return presses == 1; }, 5000));

    // The current key pressed while recording keeps the shortcut and toggles nothing.
    recorder.press();
    ScreenshotHarness::xdotool({u"key"_s, u"ctrl+alt+k"_s});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.recording(); }, 5000));
    EXPECT_EQ(settings.value().shortcutKey, letterK);
    EXPECT_EQ(settings.value().shortcutLabel, u"Ctrl+Alt+K"_s);
    EXPECT_EQ(presses, 1);
    ScreenshotHarness::xdotool({u"key"_s, u"ctrl+alt+k"_s});
    ASSERT_TRUE(QTest::qWaitFor([&] { return presses == 2; }, 5000));
}

// The application grabs the default Ctrl+Alt+Space at start-up: each press toggles the panel once.
TEST_F(GlobalShortcutUnderX, TheDefaultKeyTogglesTheTopPanel)
{
    start(u"zh_CN"_s);
    ASSERT_FALSE(workbenchWindow().isEmpty());
    const QStringList windows = ScreenshotHarness::waitForWindows(u"^Ferrolune .+"_s, 20000);
    ASSERT_EQ(windows.size(), 1);
    const auto height = [&] {
        return ScreenshotHarness::geometry(windows.constFirst()).value_or(QRect()).height();
    };
    const int resident = height();

    ScreenshotHarness::xdotool({u"key"_s, u"ctrl+alt+space"_s});
    ASSERT_TRUE(QTest::qWaitFor([&] { return height() > resident; }, 10000));
    QTest::qWait(500);
    ScreenshotHarness::xdotool({u"key"_s, u"ctrl+alt+space"_s});
    EXPECT_TRUE(QTest::qWaitFor([&] { return height() == resident; }, 10000));
}

} // namespace
} // namespace ferrolune::test::globalShortcutUnderXTest

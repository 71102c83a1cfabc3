#include "ApplicationUnderX.h"
#include "testsupport/shell/ScreenshotHarness.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <algorithm>

namespace ferrolune::test::mainMenuScreenshotTest {
namespace {

using namespace Qt::StringLiterals;

using MainMenuUnderX = ApplicationUnderX;

QRect panelFrame()
{
    const QStringList windows = ScreenshotHarness::waitForWindows(u"^Ferrolune .+"_s, 20000);
    return windows.isEmpty() ? QRect() : ScreenshotHarness::geometry(windows.constFirst()).value_or(QRect());
}

void key(const QString& window, const QString& combination)
{
    ScreenshotHarness::xdotool({u"windowfocus"_s, u"--sync"_s, window});
    ScreenshotHarness::xdotool({u"key"_s, combination});
}

// The menu behind the header button, and the About window it opens, in both languages.
TEST_F(MainMenuUnderX, MenuAndAboutRenderInBothLanguages)
{
    QImage menus[2];
    const QString languages[2] = {u"zh_CN"_s, u"en_US"_s};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(languages[i].toStdString());
        start(languages[i]);
        const QString window = workbenchWindow();
        ASSERT_FALSE(window.isEmpty());
        const QRect frame = *ScreenshotHarness::geometry(window);
        const QImage before = ScreenshotHarness::grabSettled(frame);
        // The menu button sits at the header's left end, below the tray notice.
        const QPoint button = frame.topLeft() + QPoint(27, 71);
        ScreenshotHarness::xdotool(
            {u"mousemove"_s, QString::number(button.x()), QString::number(button.y()), u"click"_s, u"1"_s});
        menus[i] = ScreenshotHarness::grabSettled(QRect(frame.topLeft(), QSize(420, 520)));
        ScreenshotHarness::save(menus[i], u"main-menu-"_s + languages[i]);
        EXPECT_GT(ScreenshotHarness::difference(before.copy(menus[i].rect()), menus[i]), 0.05);

        // The first item is About.
        ScreenshotHarness::xdotool({u"mousemove"_s, QString::number(button.x() + 30),
                                    QString::number(button.y() + 30), u"click"_s, u"1"_s});
        QRect aboutFrame;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const QString& id :
                     ScreenshotHarness::waitForWindows(u"^Ferrolune$"_s, 500, application->processId())) {
                    const QRect candidate = ScreenshotHarness::geometry(id).value_or(QRect());
                    if (candidate.width() == 320)
                        aboutFrame = candidate;
                }
                return aboutFrame.isValid();
            },
            10000));
        const QImage shot = ScreenshotHarness::grabSettled(aboutFrame);
        ScreenshotHarness::save(shot, u"about-"_s + languages[i]);
        EXPECT_FALSE(ScreenshotHarness::isFlat(shot));
        // Beside the workbench's menu and its submenus (two menus of 280 from the button's
        // left), on the screen and level with the workbench.
        EXPECT_GE(aboutFrame.left(), frame.left() + 12 + 2 * 280) << aboutFrame.x();
        EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(aboutFrame));
        EXPECT_LE(qAbs(aboutFrame.center().y() - frame.center().y()), 2) << aboutFrame.y();

        // The menu opens again with About shown, its Window submenu too: none of it lies under
        // About.
        ScreenshotHarness::xdotool(
            {u"mousemove"_s, QString::number(button.x()), QString::number(button.y()), u"click"_s, u"1"_s});
        // The fifth row: About, Settings, a separator, Edit, Window.
        ScreenshotHarness::xdotool({u"mousemove"_s, QString::number(button.x() + 30),
                                    QString::number(button.y() + 30 + 3 * 32 + 8)});
        const QRect both = frame.united(aboutFrame);
        ScreenshotHarness::save(ScreenshotHarness::grabSettled(both), u"about-beside-menu-"_s + languages[i]);
        TearDown();
    }
    EXPECT_GT(ScreenshotHarness::difference(menus[0], menus[1]), 0.001);
}

// Over the settings sheet the header's menu still opens, in both languages.
TEST_F(MainMenuUnderX, MenuOpensOverTheSettingsSheet)
{
    for (const QString& language : {u"zh_CN"_s, u"en_US"_s}) {
        SCOPED_TRACE(language.toStdString());
        start(language);
        const QString window = workbenchWindow();
        ASSERT_FALSE(window.isEmpty());
        const QRect frame = *ScreenshotHarness::geometry(window);
        key(window, u"ctrl+comma"_s);
        const QImage sheet = ScreenshotHarness::grabSettled(frame);
        const QPoint button = frame.topLeft() + QPoint(27, 71);
        ScreenshotHarness::xdotool(
            {u"mousemove"_s, QString::number(button.x()), QString::number(button.y()), u"click"_s, u"1"_s});
        // The Edit row: About, Settings, a separator, Edit.
        ScreenshotHarness::xdotool({u"mousemove"_s, QString::number(button.x() + 30),
                                    QString::number(button.y() + 30 + 2 * 32 + 8)});
        const QImage menu = ScreenshotHarness::grabSettled(frame);
        ScreenshotHarness::save(menu, u"menu-over-settings-"_s + language);
        const QRect menuArea(QPoint(0, 60), QSize(600, 400));
        EXPECT_GT(ScreenshotHarness::difference(sheet.copy(menuArea), menu.copy(menuArea)), 0.05);
        TearDown();
    }
}

// Ctrl+2 opens the panel and gives it the keyboard; there Ctrl+W still closes the workbench and
// Ctrl+1 brings the same window back with the panel collapsed.
TEST_F(MainMenuUnderX, ApplicationShortcutsWorkFromThePanelToo)
{
    start(u"zh_CN"_s);
    const QString window = workbenchWindow();
    ASSERT_FALSE(window.isEmpty());
    const QRect resident = panelFrame();
    ASSERT_TRUE(resident.isValid());

    key(window, u"ctrl+2"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panelFrame().height() > resident.height(); }, 10000));
    ScreenshotHarness::xdotool({u"key"_s, u"ctrl+w"_s});
    // Looked for briefly and again: the full wait is for a window that should appear.
    const auto workbenchShown = [&] {
        const QStringList shown =
            ScreenshotHarness::waitForWindows(u"^Ferrolune$"_s, 200, application->processId());
        return std::any_of(shown.begin(), shown.end(), [](const QString& id) {
            return ScreenshotHarness::geometry(id).value_or(QRect()).width() >= 880;
        });
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !workbenchShown(); }, 10000));

    ScreenshotHarness::xdotool({u"key"_s, u"ctrl+1"_s});
    EXPECT_EQ(workbenchWindow(), window);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panelFrame().height() == resident.height(); }, 10000));
}

TEST_F(MainMenuUnderX, SettingsOpenOnCtrlCommaAndTheFrameIsKeptAcrossRuns)
{
    start(u"zh_CN"_s);
    QString window = workbenchWindow();
    ASSERT_FALSE(window.isEmpty());
    const QRect frame = *ScreenshotHarness::geometry(window);
    const QImage before = ScreenshotHarness::grabSettled(frame);
    key(window, u"ctrl+comma"_s);
    const QImage settings = ScreenshotHarness::grabSettled(frame);
    EXPECT_GT(ScreenshotHarness::difference(before, settings), 0.05);

    ScreenshotHarness::xdotool({u"windowmove"_s, u"--sync"_s, window, u"40"_s, u"60"_s});
    ScreenshotHarness::xdotool({u"windowsize"_s, u"--sync"_s, window, u"1000"_s, u"700"_s});
    const QRect moved = *ScreenshotHarness::geometry(window);
    QTest::qWait(300);
    key(window, u"Escape"_s);
    key(window, u"ctrl+q"_s);
    ASSERT_TRUE(waitForExit());
    // The configuration home started empty; after a quit every file Ferrolune keeps there lies
    // under its own name.
    const QString config = QString::fromStdString(temporary.file("home-zh_CN")) + u"/.config"_s;
    EXPECT_EQ(QDir(config).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{u"Ferrolune"_s});
    EXPECT_TRUE(QFileInfo::exists(config + u"/Ferrolune/Ferrolune.conf"_s));

    start(u"zh_CN"_s);
    window = workbenchWindow();
    ASSERT_FALSE(window.isEmpty());
    EXPECT_EQ(*ScreenshotHarness::geometry(window), moved);
}

} // namespace
} // namespace ferrolune::test::mainMenuScreenshotTest

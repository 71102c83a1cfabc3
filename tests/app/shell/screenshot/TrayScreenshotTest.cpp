/*
 * Runs the application beside a real tray host and checks its icon from outside, with synthetic
 * clicks and keys and with grabs of the screen. The fixture starts the host before a test starts
 * the application, so there is a tray for the icon to enter. The tests then find the icon's window
 * by its size, click its centre and judge the result by window heights, by how much a picture
 * changed or by the process's exit. A menu is recognised only by comparison with a picture taken
 * before it opened.
 */
#include "ApplicationUnderX.h"
#include "testsupport/RequiredComponent.h"
#include "testsupport/shell/ScreenshotHarness.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTest>

namespace ferrolune::test::trayScreenshotTest {
namespace {

using namespace Qt::StringLiterals;

// trayer, Debian's XEmbed tray host, along the top right edge of the screen.
class TrayScreenshot : public ApplicationUnderX
{
protected:
    void SetUp() override
    {
        ApplicationUnderX::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it is
        // checked here before trayer is started.
        if (IsSkipped() || HasFatalFailure())
            return;
        FERROLUNE_REQUIRE_COMPONENT(!QStandardPaths::findExecutable(u"trayer"_s).isEmpty(),
                                    "trayer is not installed (scripts/setup)");
        m_tray.start(u"trayer"_s,
                     {u"--edge"_s, u"top"_s, u"--align"_s, u"right"_s, u"--widthtype"_s, u"request"_s,
                      u"--height"_s, u"32"_s, u"--transparent"_s, u"false"_s, u"--tint"_s, u"0x303030"_s});
        ASSERT_TRUE(m_tray.waitForStarted());
        // The host's own window shows that it is up; the process id keeps another trayer's panel
        // from counting.
        ASSERT_FALSE(ScreenshotHarness::waitForWindows(u"^panel$"_s, 10000, m_tray.processId()).isEmpty());
    }

    void TearDown() override
    {
        // Also runs after a skipped or failed SetUp. trayer goes last, and as terminate only asks
        // it to quit, the wait gives it up to five seconds.
        ApplicationUnderX::TearDown();
        m_tray.terminate();
        m_tray.waitForFinished(5000);
    }

    // Its embedded window: small, and the application's.
    QString trayIcon()
    {
        QStringList icons;
        // Each poll stores its result in icons, so the list that ended the wait is the one used
        // below. A timeout gives an empty string, which the callers assert on.
        if (!QTest::qWaitFor([&] { return !(icons = smallWindows(64)).isEmpty(); }, 20000))
            return {};
        return icons.constFirst();
    }

    // Buttons are numbered as in X: 1 is the left, 3 the right. A failed assertion leaves only
    // this function, and the calling test goes on.
    void click(const QString& window, int button)
    {
        const auto frame = ScreenshotHarness::geometry(window);
        ASSERT_TRUE(frame);
        const QPoint centre = frame->center();
        ScreenshotHarness::xdotool({u"mousemove"_s, QString::number(centre.x()), QString::number(centre.y()),
                                    u"click"_s, QString::number(button)});
    }

    // Opens the icon's menu; the picture of `edge` before it, null when the menu did not show.
    QImage openMenu(const QString& icon, const QRect& edge)
    {
        // Settled first, as anything still being drawn in the edge would later count as the menu.
        const QImage before = ScreenshotHarness::grabSettled(edge);
        click(icon, 3);
        const bool shown = QTest::qWaitFor(
            [&] {
                return ScreenshotHarness::difference(before, ScreenshotHarness::grabScreen().copy(edge)) >
                       0.01;
            },
            10000);
        return shown ? before : QImage();
    }

private:
    QProcess m_tray;
};

TEST_F(TrayScreenshot, TheIconTogglesThePanelAndItsMenuQuits)
{
    start(u"zh_CN"_s);
    const QString workbench = workbenchWindow();
    ASSERT_FALSE(workbench.isEmpty());
    const QString icon = trayIcon();
    ASSERT_FALSE(icon.isEmpty());

    const QRect screen = ScreenshotHarness::grabScreen().rect();
    // The top right corner, where trayer sits: on a screen 1280 wide it spans x from 1040 to 1279
    // and y from 0 to 199.
    const QRect edge(screen.width() - 240, 0, 240, 200);
    const QImage tray = ScreenshotHarness::grabSettled(*ScreenshotHarness::geometry(icon));
    ScreenshotHarness::save(ScreenshotHarness::grabSettled(edge), u"tray-icon"_s);
    EXPECT_FALSE(ScreenshotHarness::isFlat(tray));

    // A click opens the top panel, a second closes it back to the strip.
    const QStringList panels = ScreenshotHarness::waitForWindows(u"^Ferrolune .+"_s, 10000);
    ASSERT_EQ(panels.size(), 1);
    // Read afresh at each call. A window without geometry gives 0, which passes neither as the
    // strip of 36 nor as the open panel above 36.
    const auto height = [&] {
        return ScreenshotHarness::geometry(panels.constFirst()).value_or(QRect()).height();
    };
    ASSERT_EQ(height(), 36);
    click(icon, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return height() > 36; }, 10000));
    // Settled, and well past the double-click interval.
    ScreenshotHarness::save(ScreenshotHarness::grabSettled(*ScreenshotHarness::geometry(panels.constFirst())),
                            u"panel-expanded-zh_CN"_s);
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
    click(icon, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return height() == 36; }, 10000));

    // The menu opens beside the icon; its last entry quits.
    ASSERT_FALSE(openMenu(icon, edge).isNull());
    // Moving only the left side by -200 widens the picture from 240 to 440, for a menu that
    // reaches further left than the icon.
    ScreenshotHarness::save(ScreenshotHarness::grabSettled(edge.adjusted(-200, 0, 0, 0)), u"tray-menu"_s);
    // With no entry selected yet, Up goes to the last one, so the test need not know how many
    // there are.
    ScreenshotHarness::xdotool({u"key"_s, u"Up"_s});
    ScreenshotHarness::xdotool({u"key"_s, u"Return"_s});
    ASSERT_TRUE(waitForExit());
    EXPECT_EQ(application->exitCode(), 0);
}

// In the dark appearance the menu is dark too, not the toolkit's light default.
TEST_F(TrayScreenshot, TheMenuFollowsTheDarkAppearance)
{
    // The folder's ending matches the language given to start below, and the file has to be there
    // before the application launches.
    const QString config = QString::fromStdString(temporary.file("home-zh_CN")) + u"/.config/Ferrolune"_s;
    ASSERT_TRUE(QDir().mkpath(config));
    QFile settings(config + u"/Ferrolune.conf"_s);
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[General]\nferrolune.appearance=black\n");
    // Writes the buffered text out before the other process reads it.
    settings.close();
    start(u"zh_CN"_s);
    ASSERT_FALSE(workbenchWindow().isEmpty());
    const QString icon = trayIcon();
    ASSERT_FALSE(icon.isEmpty());

    const QRect screen = ScreenshotHarness::grabScreen().rect();
    const QRect edge(screen.width() - 440, 0, 440, 200);
    const QImage before = openMenu(icon, edge);
    ASSERT_FALSE(before.isNull());
    const QImage menu = ScreenshotHarness::grabSettled(edge);
    ScreenshotHarness::save(menu, u"tray-menu-dark"_s);
    // The pixels the menu covers are mostly its fill.
    double lightness = 0;
    int changed = 0;
    for (int y = 0; y < menu.height(); ++y) {
        for (int x = 0; x < menu.width(); ++x) {
            // Pixels equal in both pictures are desktop or tray and stay out of the mean. If 1000
            // pixels changed and their lightness sums to 200, the mean is 0.2 and passes; a light
            // menu near 0.95 fails.
            if (menu.pixel(x, y) == before.pixel(x, y))
                continue;
            lightness += QColor(menu.pixel(x, y)).lightnessF();
            ++changed;
        }
    }
    // Keeps the mean below from dividing by zero.
    ASSERT_GT(changed, 0);
    EXPECT_LT(lightness / changed, 0.35);
    ScreenshotHarness::xdotool({u"key"_s, u"Escape"_s});
}

} // namespace
} // namespace ferrolune::test::trayScreenshotTest

/*
 * Presses the settings shortcut in the running application and takes it as working when the screen
 * area of the workbench, grabbed settled before and after the key, differs by more than 0.05.
 */
#include "ApplicationUnderX.h"
#include "testsupport/shell/ScreenshotHarness.h"

namespace ferrolune::test::settingsScreenshotTest {
namespace {

using namespace Qt::StringLiterals;

using SettingsScreenshot = ApplicationUnderX;

// The application's own settings command opens the settings window over the workbench.
TEST_F(SettingsScreenshot, TheSettingsCommandOpensTheSettingsWindow)
{
    start(u"zh_CN"_s);
    const QString window = workbenchWindow();
    ASSERT_FALSE(window.isEmpty());
    const auto frame = ScreenshotHarness::geometry(window);
    ASSERT_TRUE(frame);
    const QImage workbench = ScreenshotHarness::grabSettled(*frame);
    // xdotool sends the key to whichever window has the focus, so the workbench gets it first and
    // --sync waits until it has.
    ScreenshotHarness::xdotool({u"windowfocus"_s, u"--sync"_s, window});
    ScreenshotHarness::xdotool({u"key"_s, u"ctrl+comma"_s});
    const QImage settings = ScreenshotHarness::grabSettled(*frame);
    ScreenshotHarness::save(settings, u"workbench-settings-zh_CN"_s);
    EXPECT_FALSE(ScreenshotHarness::isFlat(settings));
    EXPECT_GT(ScreenshotHarness::difference(workbench, settings), 0.05);
}

} // namespace
} // namespace ferrolune::test::settingsScreenshotTest

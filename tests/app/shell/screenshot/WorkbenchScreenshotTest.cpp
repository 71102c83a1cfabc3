/*
 * Starts the application without a tray and checks the workbench in two ways: by pictures in both
 * languages, which must have the expected size, show something and differ from each other, and by
 * quitting with the keyboard alone. Each run waits for the workbench window and a settled picture
 * before it goes on.
 */
#include "ApplicationUnderX.h"
#include "testsupport/shell/ScreenshotHarness.h"

#include <QTest>

namespace ferrolune::test::workbenchScreenshotTest {
namespace {

using namespace Qt::StringLiterals;

using WorkbenchScreenshot = ApplicationUnderX;

// No tray host runs here, so the in-place message and its Quit button show too.
TEST_F(WorkbenchScreenshot, DemoWorkbenchRendersInBothLanguages)
{
    QImage shots[2];
    const QString languages[2] = {u"zh_CN"_s, u"en_US"_s};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(languages[i].toStdString());
        start(languages[i]);
        const QString window = workbenchWindow();
        ASSERT_FALSE(window.isEmpty());
        const auto frame = ScreenshotHarness::geometry(window);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->size(), QSize(1060, 730));
        shots[i] = ScreenshotHarness::grabSettled(*frame);
        ScreenshotHarness::save(shots[i], u"workbench-"_s + languages[i]);
        EXPECT_FALSE(ScreenshotHarness::isFlat(shots[i]));
        // Ends this run before the loop starts the application in the next language.
        TearDown();
    }
    // Equal pictures would mean the language had no effect; the bound is low because text covers
    // little of the window.
    EXPECT_GT(ScreenshotHarness::difference(shots[0], shots[1]), 0.001);
}

TEST_F(WorkbenchScreenshot, WithoutATrayQuitIsReachableFromTheKeyboard)
{
    start(u"zh_CN"_s);
    const QString window = workbenchWindow();
    ASSERT_FALSE(window.isEmpty());
    // The picture is dropped; the call only waits until the window has stopped changing, so the
    // keys don't arrive too early.
    ScreenshotHarness::grabSettled(*ScreenshotHarness::geometry(window));

    // The Quit button is the window's only control that takes focus.
    ScreenshotHarness::xdotool({u"windowfocus"_s, u"--sync"_s, window});
    ScreenshotHarness::xdotool({u"key"_s, u"Tab"_s});
    ScreenshotHarness::xdotool({u"key"_s, u"space"_s});
    ASSERT_TRUE(waitForExit());
    EXPECT_EQ(application->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(application->exitCode(), 0);
}

} // namespace
} // namespace ferrolune::test::workbenchScreenshotTest

#include "ApplicationUnderX.h"
#include "testsupport/LockHolder.h"
#include "testsupport/shell/ScreenshotHarness.h"

#include <QDir>

namespace ferrolune::test::leaseAlertScreenshotTest {
namespace {

using namespace Qt::StringLiterals;

using LeaseAlertScreenshot = ApplicationUnderX;

// A process outside the bus holds the data directory: the copy gets the bus name, fails the
// lease, says so in an alert and exits 1 once it is dismissed.
TEST_F(LeaseAlertScreenshot, ALockedDataDirectoryAlertsAndExitsWithOne)
{
    const QString data = QString::fromStdString(temporary.file("home-zh_CN/data"));
    ASSERT_TRUE(QDir().mkpath(data));
    const LockHolder holder((data + u"/.ferrolune-instance.lock"_s).toStdString());

    start(u"zh_CN"_s);
    const QStringList alerts =
        ScreenshotHarness::waitForWindows(u"^Ferrolune$"_s, 20000, application->processId());
    ASSERT_EQ(alerts.size(), 1);
    const auto frame = ScreenshotHarness::geometry(alerts.constFirst());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width(), 440);
    const QImage alert = ScreenshotHarness::grabSettled(*frame);
    ScreenshotHarness::save(alert, u"lease-alert-zh_CN"_s);
    EXPECT_FALSE(ScreenshotHarness::isFlat(alert));

    ScreenshotHarness::xdotool({u"windowfocus"_s, u"--sync"_s, alerts.constFirst()});
    ScreenshotHarness::xdotool({u"key"_s, u"space"_s});
    ASSERT_TRUE(waitForExit());
    EXPECT_EQ(application->exitCode(), 1);
    EXPECT_EQ(QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{u".ferrolune-instance.lock"_s});
}

} // namespace
} // namespace ferrolune::test::leaseAlertScreenshotTest

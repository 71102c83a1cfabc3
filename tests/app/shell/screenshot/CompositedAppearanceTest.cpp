#include "ApplicationUnderX.h"
#include "app/design/CompositorProbe.h"
#include "testsupport/RequiredComponent.h"
#include "testsupport/shell/ScreenshotHarness.h"

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace ferrolune::test::compositedAppearanceTest {
namespace {

using namespace Qt::StringLiterals;

// The application under a compositor (xcompmgr), which lets translucent windows show what lies
// behind them.
class CompositedAppearance : public ApplicationUnderX
{
protected:
    void TearDown() override
    {
        ApplicationUnderX::TearDown();
        if (compositor.state() != QProcess::NotRunning) {
            compositor.terminate();
            compositor.waitForFinished(5000);
        }
    }

    QProcess compositor;
};

// Nothing blurs the desktop behind the window: the default (glass) light workbench was nearly
// transparent there, its text over the compositor's grey root or another window's text.
TEST_F(CompositedAppearance, TheDefaultLightWorkbenchStaysOpaque)
{
    const QString program = QStandardPaths::findExecutable(u"xcompmgr"_s);
    FERROLUNE_REQUIRE_COMPONENT(!program.isEmpty(), "needs xcompmgr");
    compositor.start(program, {});
    ASSERT_TRUE(compositor.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([] { return CompositorProbe::compositing(); }, 10000));

    start(u"zh_CN"_s);
    const QString window = workbenchWindow();
    ASSERT_FALSE(window.isEmpty());
    const QImage shot = ScreenshotHarness::grabSettled(*ScreenshotHarness::geometry(window));
    ScreenshotHarness::save(shot, u"workbench-composited"_s);
    double lightness = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x)
            lightness += QColor(shot.pixel(x, y)).lightnessF();
    }
    // Mostly its own near-white fills, not the grey the compositor draws behind it.
    EXPECT_GT(lightness / (shot.width() * shot.height()), 0.8);
}

} // namespace
} // namespace ferrolune::test::compositedAppearanceTest

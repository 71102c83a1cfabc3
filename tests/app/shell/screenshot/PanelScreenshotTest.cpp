#include "ApplicationUnderX.h"
#include "app/design/LuneAppSettings.h"
#include "testsupport/shell/ScreenshotHarness.h"

#include <QDir>
#include <QTest>

namespace ferrolune::test::panelScreenshotTest {
namespace {

using namespace Qt::StringLiterals;

using PanelScreenshot = ApplicationUnderX;

// The resident strip hangs from the top edge, centred, above the workbench; its text follows the language.
TEST_F(PanelScreenshot, StripAndOpenedPanelAtTheTopCentreInBothLanguages)
{
    QImage shots[2];
    const QString languages[2] = {u"zh_CN"_s, u"en_US"_s};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(languages[i].toStdString());
        start(languages[i]);
        // By title alone, as xdotool joins a pid and a name with "or"; ASCII, as it may run in the C locale.
        const QStringList windows = ScreenshotHarness::waitForWindows(u"^Ferrolune .+"_s, 20000);
        ASSERT_EQ(windows.size(), 1);
        const auto frame = ScreenshotHarness::geometry(windows.constFirst());
        ASSERT_TRUE(frame);
        const QRect screen = ScreenshotHarness::grabScreen().rect();
        EXPECT_EQ(frame->top(), 0);
        EXPECT_EQ(frame->center().x(), screen.center().x());
        EXPECT_EQ(frame->size(), QSize(180 + 292, 36));
        // The workbench comes up too: wait for it so the strip is drawn over its final state.
        ASSERT_FALSE(workbenchWindow().isEmpty());
        shots[i] = ScreenshotHarness::grabSettled(*frame);
        ScreenshotHarness::save(shots[i], u"panel-resident-"_s + languages[i]);
        ScreenshotHarness::save(ScreenshotHarness::grabSettled(frame->adjusted(-200, 0, 200, 120)),
                                u"panel-resident-context-"_s + languages[i]);
        EXPECT_FALSE(ScreenshotHarness::isFlat(shots[i]));

        // A click on the strip opens the panel in place, still hanging from the top centre.
        const QPoint centre = frame->center();
        ScreenshotHarness::xdotool(
            {u"mousemove"_s, QString::number(centre.x()), QString::number(centre.y()), u"click"_s, u"1"_s});
        const auto opened = [&] {
            return ScreenshotHarness::geometry(windows.constFirst()).value_or(QRect());
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return opened().height() > 36; }, 10000));
        // Away from the panel, so no hover state shows in the picture.
        ScreenshotHarness::xdotool({u"mousemove"_s, u"5"_s, QString::number(screen.bottom() - 5)});
        const QRect top(screen.center().x() - 420, 0, 840, 640);
        const QImage expanded = ScreenshotHarness::grabSettled(top);
        ScreenshotHarness::save(expanded, u"panel-expanded-"_s + languages[i]);
        EXPECT_EQ(opened().top(), 0);
        EXPECT_EQ(opened().center().x(), screen.center().x());
        EXPECT_FALSE(ScreenshotHarness::isFlat(expanded));
        TearDown();
    }
    EXPECT_GT(ScreenshotHarness::difference(shots[0], shots[1]), 0.001);
}

// Resting on the strip opens the preview; leaving closes it again.
TEST_F(PanelScreenshot, RestingOnTheStripOpensThePreview)
{
    start(u"zh_CN"_s);
    const QStringList windows = ScreenshotHarness::waitForWindows(u"^Ferrolune .+"_s, 20000);
    ASSERT_EQ(windows.size(), 1);
    const auto frame = ScreenshotHarness::geometry(windows.constFirst());
    ASSERT_TRUE(frame);
    // Presenting the workbench at start-up collapses the panel, which ignores a pointer already on
    // the strip until it leaves; the collapse looks where the pointer is before the workbench is
    // shown. Once the workbench is on the screen, a pointer arriving on the strip counts.
    ASSERT_FALSE(workbenchWindow().isEmpty());
    const auto height = [&] {
        return ScreenshotHarness::geometry(windows.constFirst()).value_or(QRect()).height();
    };
    const QPoint centre = frame->center();
    ScreenshotHarness::xdotool({u"mousemove"_s, QString::number(centre.x()), QString::number(centre.y())});
    ASSERT_TRUE(QTest::qWaitFor([&] { return height() > 36; }, 60000));
    const QRect screen = ScreenshotHarness::grabScreen().rect();
    ScreenshotHarness::save(ScreenshotHarness::grabSettled(QRect(screen.center().x() - 400, 0, 800, 260)),
                            u"panel-preview-zh_CN"_s);

    ScreenshotHarness::xdotool({u"mousemove"_s, u"5"_s, QString::number(screen.bottom() - 5)});
    EXPECT_TRUE(QTest::qWaitFor([&] { return height() == 36; }, 60000));
}

// With the hover preview off, resting on the strip shows its tip below the strip: the strip and
// its text stay as they were drawn.
TEST_F(PanelScreenshot, TheStripsTipHangsBelowIt)
{
    for (const QString& language : {u"zh_CN"_s, u"en_US"_s}) {
        SCOPED_TRACE(language.toStdString());
        const QString data =
            QString::fromStdString(temporary.file("home-" + language.toStdString())) + u"/data"_s;
        ASSERT_TRUE(QDir().mkpath(data));
        {
            LuneAppSettings settings(nullptr);
            settings.configure(data);
            settings.update([](LuneUIConfiguration& configuration) { configuration.hoverEnabled = false; });
        }
        start(language);
        const QStringList windows = ScreenshotHarness::waitForWindows(u"^Ferrolune .+"_s, 20000);
        ASSERT_EQ(windows.size(), 1);
        const auto frame = ScreenshotHarness::geometry(windows.constFirst());
        ASSERT_TRUE(frame);
        ASSERT_FALSE(workbenchWindow().isEmpty());
        const QImage strip = ScreenshotHarness::grabSettled(*frame);
        const QRect below(frame->left() - 100, frame->bottom() + 1, frame->width() + 200, 60);
        const QImage before = ScreenshotHarness::grabSettled(below);

        ScreenshotHarness::xdotool(
            {u"mousemove"_s, QString::number(frame->left() + 60), QString::number(frame->center().y())});
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return ScreenshotHarness::difference(before, ScreenshotHarness::grabScreen().copy(below)) >
                       0.01;
            },
            10000))
            << "no tip below the strip";
        ScreenshotHarness::save(ScreenshotHarness::grabSettled(frame->adjusted(-200, 0, 200, 80)),
                                u"panel-strip-tip-"_s + language);
        EXPECT_LE(ScreenshotHarness::difference(strip, ScreenshotHarness::grabScreen().copy(*frame)), 0.005)
            << "the tip covers the strip";
        ScreenshotHarness::xdotool({u"mousemove"_s, u"5"_s, u"900"_s});
        TearDown();
    }
}

// However it opens (a click on the preview's card, the hot key after a preview), the panel is as
// tall as its page needs: a click on the card opens it, and the hot key opens it to the same height.
TEST_F(PanelScreenshot, OpensToItsContentFromTheCardAndTheHotKey)
{
    start(u"zh_CN"_s);
    const QStringList windows = ScreenshotHarness::waitForWindows(u"^Ferrolune .+"_s, 20000);
    ASSERT_EQ(windows.size(), 1);
    const auto frame = ScreenshotHarness::geometry(windows.constFirst());
    ASSERT_TRUE(frame);
    const QString workbench = workbenchWindow();
    ASSERT_FALSE(workbench.isEmpty());
    const auto height = [&] {
        return ScreenshotHarness::geometry(windows.constFirst()).value_or(QRect()).height();
    };
    // As above: the pointer arrives once both windows are drawn.
    const auto drawn = [](const QRect& area) {
        return QTest::qWaitFor(
            [&] { return !ScreenshotHarness::isFlat(ScreenshotHarness::grabScreen().copy(area)); }, 60000);
    };
    ASSERT_TRUE(drawn(*frame));
    const auto workbenchFrame = ScreenshotHarness::geometry(workbench);
    ASSERT_TRUE(workbenchFrame && drawn(*workbenchFrame));
    const QRect screen = ScreenshotHarness::grabScreen().rect();
    const QRect top(screen.center().x() - 420, 0, 840, 760);
    const QPoint centre = frame->center();

    ScreenshotHarness::xdotool({u"mousemove"_s, QString::number(centre.x()), QString::number(centre.y())});
    ASSERT_TRUE(QTest::qWaitFor([&] { return height() > 36; }, 60000));
    ScreenshotHarness::grabSettled(top);
    const int preview = height();

    // The card's lower part, below the header and the grid.
    ScreenshotHarness::xdotool({u"mousemove"_s, QString::number(centre.x() + 150),
                                QString::number(preview - 24), u"click"_s, u"1"_s});
    ASSERT_TRUE(QTest::qWaitFor([&] { return height() > preview; }, 10000)) << "the card opens the panel";
    ScreenshotHarness::xdotool({u"mousemove"_s, u"5"_s, QString::number(screen.bottom() - 5)});
    const QImage fromCard = ScreenshotHarness::grabSettled(top);
    ScreenshotHarness::save(fromCard, u"panel-opened-from-card-zh_CN"_s);
    EXPECT_FALSE(ScreenshotHarness::isFlat(fromCard));
    const int opened = height();
    EXPECT_GT(opened, preview);

    ScreenshotHarness::xdotool({u"key"_s, u"ctrl+alt+space"_s});
    ASSERT_TRUE(QTest::qWaitFor([&] { return height() == 36; }, 10000));
    // A preview that closes again leaves nothing of itself in the panel the hot key opens.
    ScreenshotHarness::xdotool({u"mousemove"_s, QString::number(centre.x()), QString::number(centre.y())});
    ASSERT_TRUE(QTest::qWaitFor([&] { return height() > 36; }, 60000));
    ScreenshotHarness::xdotool({u"mousemove"_s, u"5"_s, QString::number(screen.bottom() - 5)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return height() == 36; }, 60000));
    ScreenshotHarness::xdotool({u"key"_s, u"ctrl+alt+space"_s});
    ASSERT_TRUE(QTest::qWaitFor([&] { return height() > 36; }, 10000));
    const QImage byKey = ScreenshotHarness::grabSettled(top);
    ScreenshotHarness::save(byKey, u"panel-opened-by-hot-key-zh_CN"_s);
    EXPECT_EQ(height(), opened) << "the same page, whatever opened it";
}

} // namespace
} // namespace ferrolune::test::panelScreenshotTest

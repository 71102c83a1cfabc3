#include "app/shell/CompactPanelHost.h"

#include "OffscreenApplication.h"
#include "app/panel/CompactPanelModel.h"
#include "app/panel/PanelDock.h"
#include "app/shell/FerrolunePanel.h"
#include "app/shell/LuneHoverMonitor.h"
#include "core/localization/LuneLocalization.h"
#include "platform/UptimeClock.h"
#include "testsupport/panel/FakePanelStore.h"
#include "testsupport/store/FakeSettings.h"

#include <QCursor>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

Q_IMPORT_QML_PLUGIN(Ferrolune_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_DesignPlugin)

namespace ferrolune::compactPanelHostTest {
namespace {

using namespace Qt::StringLiterals;
using Phase = LuneCompactPhase;

// The host over the offscreen screen, a fake store and settings the test sets.
class PanelHost : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::ensureOffscreenApplication(); }

    PanelHost() { makeHost(); }

    void makeHost()
    {
        host.reset();
        CompactPanelHost::Hooks hooks;
        hooks.businessStarted = [] { return true; };
        hooks.makeStore = [this]() -> std::unique_ptr<PanelStore> {
            auto created = std::make_unique<test::FakePanelStore>();
            store = created.get();
            return created;
        };
        hooks.presentWorkbench = [this] { ++workbenchPresented; };
        hooks.hoverMonitoringChanged = [] {};
        hooks.requestHoverSample = [this] { ++placements; };
        hooks.uptime = [this] { return uptime(); };
        hooks.reduceMotion = [this] { return reduceMotion; };
        hooks.compositing = [this] { return compositing; };
        host = std::make_unique<CompactPanelHost>(settings, std::move(hooks));
    }

    const LuneCompactPresentationValue& value() const { return host->presentation().value(); }
    QRect frame() const { return host->panel()->geometry(); }
    QRect screen() const { return QGuiApplication::primaryScreen()->geometry(); }
    QPoint away() const { return screen().bottomLeft() + QPoint(4, -4); }

    // The offscreen platform reports no crossings: they are sent as the X server sends them.
    void cross(const QPoint& to, QEvent::Type type)
    {
        QCursor::setPos(to);
        if (type == QEvent::Enter) {
            const QPointF local = host->panel()->mapFromGlobal(QPointF(to));
            QEnterEvent entered(local, local, QPointF(to));
            QCoreApplication::sendEvent(host->panel(), &entered);
        } else {
            QEvent left(type);
            QCoreApplication::sendEvent(host->panel(), &left);
        }
    }

    // The strip shown with the pointer away, and a hover monitor feeding the host in real time.
    std::unique_ptr<LuneHoverMonitor> watchHover()
    {
        settings.configuration.animations = false;
        uptime = UptimeClock::uptime;
        QCursor::setPos(away());
        host->positionAndOrderFront();
        auto monitor = std::make_unique<LuneHoverMonitor>();
        monitor->start([this] { return host->checkTopHover(); });
        return monitor;
    }

    // Resting on the strip opens the preview after the dwell, leaving closes it after the exit delay.
    void hoverOverAndLeave(const QRect& strip)
    {
        cross(strip.center(), QEvent::Enter);
        ASSERT_TRUE(QTest::qWaitFor([&] { return value().phase == Phase::Preview; }, 5000));
        cross(away(), QEvent::Leave);
        ASSERT_TRUE(QTest::qWaitFor([&] { return value().phase == Phase::Resident; }, 5000));
    }

    void expand()
    {
        host->performCompactToggle();
        ASSERT_EQ(value().phase, Phase::Expanded);
        // The content's own report for the opened phase comes after the next turn.
        QCoreApplication::processEvents();
    }

    FakeSettings settings;
    test::FakePanelStore* store = nullptr;
    std::unique_ptr<CompactPanelHost> host;
    int workbenchPresented = 0;
    int placements = 0;
    bool reduceMotion = false;
    bool compositing = true;
    std::function<double()> uptime = [] { return 0.0; };
};

TEST_F(PanelHost, StartsAsTheStripAtTheTopCentre)
{
    settings.configuration.animations = false;
    host->positionAndOrderFront();
    ASSERT_TRUE(host->windowExists());
    EXPECT_TRUE(host->panel()->isVisible());
    EXPECT_EQ(frame(), QRect(screen().center().x() - 236 + 1, 0, 472, 36));
    EXPECT_EQ(host->panel()->title(), QStringLiteral("Ferrolune · 顶部面板"));
    const Qt::WindowFlags flags = host->panel()->flags();
    EXPECT_TRUE(flags.testFlag(Qt::X11BypassWindowManagerHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
}

TEST_F(PanelHost, UnusableHeightReportsAreDropped)
{
    settings.configuration.animations = false;
    ASSERT_NO_FATAL_FAILURE(expand());
    QCoreApplication::processEvents();
    const QRect opened = frame();
    const int before = placements;
    const int revision = value().revision;
    for (const double height : {std::nan(""), 0.0, -5.0, std::numeric_limits<double>::infinity()})
        host->updateCompactHeight({Phase::Expanded, revision, height});
    host->updateCompactHeight({Phase::Expanded, revision - 1, 300});
    host->updateCompactHeight({Phase::Preview, revision, 300});
    QCoreApplication::processEvents();
    EXPECT_EQ(frame(), opened);
    EXPECT_EQ(placements, before);
}

TEST_F(PanelHost, TwoReportsInOneTurnPlaceOnceWithTheSecond)
{
    settings.configuration.animations = false;
    ASSERT_NO_FATAL_FAILURE(expand());
    QCoreApplication::processEvents();
    const int before = placements;
    host->updateCompactHeight({Phase::Expanded, value().revision, 300});
    host->updateCompactHeight({Phase::Expanded, value().revision, 320});
    QCoreApplication::processEvents();
    EXPECT_EQ(placements, before + 1);
    EXPECT_EQ(frame().height(), 320);
    EXPECT_EQ(frame().width(), 760);
    EXPECT_EQ(frame().top(), 0);
}

TEST_F(PanelHost, ToggleOpensAndClosesWithHoverSuppressed)
{
    settings.configuration.animations = false;
    host->positionAndOrderFront();
    const int start = value().revision;
    ASSERT_NO_FATAL_FAILURE(expand());
    EXPECT_EQ(value().revision, start + 1);
    EXPECT_EQ(host->phase(), CompactPanelInterface::Phase::expanded);

    // Closed from the opened panel's own place, under the pointer.
    QCursor::setPos(frame().center());
    host->performCompactToggle();
    EXPECT_EQ(value().phase, Phase::Resident);
    EXPECT_EQ(value().revision, start + 2);
    EXPECT_TRUE(host->interaction().suppressUntilExit);
    EXPECT_EQ(frame().height(), 36);
}

// With a compositor the dock floats under the body and clicks pass between them; without one
// the body reaches round the dock, so no band of the window below shows through.
TEST_F(PanelHost, WithoutACompositorTheOpenedPanelHasNoGapAboveTheDock)
{
    for (const bool composited : {true, false}) {
        SCOPED_TRACE(composited ? "composited" : "not composited");
        compositing = composited;
        makeHost();
        settings.configuration.animations = false;
        host->positionAndOrderFront();
        ASSERT_NO_FATAL_FAILURE(expand());
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame().height() > 100; }, 5000));
        EXPECT_EQ(host->model()->composited(), composited);
        const QRegion mask = host->panel()->mask();
        const int height = host->panel()->height();
        const int middle = host->panel()->width() / 2;
        // Between the body's bottom and the dock's bar, and beside the bar in its row.
        EXPECT_EQ(mask.contains(QPoint(middle, height - 56 + 4)), !composited);
        EXPECT_EQ(mask.contains(QPoint(middle - 200, height - 30)), !composited);
        // The bar itself takes clicks either way.
        EXPECT_TRUE(mask.contains(QPoint(middle, height - 30)));
    }
}

// A page picked in the dock changes the panel's height and so the dock's place: while the pointer
// rests on the bar the window keeps its height, so the next click there still lands on the bar
// and not on the window behind; off the bar the new height applies.
TEST_F(PanelHost, TheDockHoldsStillUnderThePointer)
{
    settings.configuration.animations = false;
    host->positionAndOrderFront();
    ASSERT_NO_FATAL_FAILURE(expand());
    const auto report = [&](double height) {
        host->updateCompactHeight({Phase::Expanded, value().revision, height});
        QCoreApplication::processEvents();
    };
    report(310);
    ASSERT_EQ(frame().height(), 310);
    const QPoint onBar(frame().width() / 2, 310 - 30);
    const auto moveTo = [&](const QPoint& local) {
        QMouseEvent move(QEvent::MouseMove, local, host->panel()->mapToGlobal(QPointF(local)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(host->panel(), &move);
    };
    const auto heldHeight = [&] { return host->panel()->rootObject()->property("heldHeight").toDouble(); };

    for (const double next : {273.0, 350.0}) {
        SCOPED_TRACE(next);
        moveTo(onBar);
        report(next);
        EXPECT_EQ(frame().height(), 310);
        EXPECT_TRUE(host->panel()->mask().contains(onBar));
        EXPECT_EQ(heldHeight(), 310) << "the drawn dock stays with the window";
        moveTo(QPoint(onBar.x(), 40));
        EXPECT_EQ(frame().height(), next);
        EXPECT_EQ(heldHeight(), 0);
        EXPECT_TRUE(host->panel()->mask().contains(QPoint(onBar.x(), static_cast<int>(next) - 30)));
        report(310);
        ASSERT_EQ(frame().height(), 310);
    }

    // Leaving the window releases the hold too; with the pointer elsewhere the height applies at once.
    moveTo(onBar);
    report(273);
    EXPECT_EQ(frame().height(), 310);
    cross(away(), QEvent::Leave);
    EXPECT_EQ(frame().height(), 273);
    report(310);
    EXPECT_EQ(frame().height(), 310);
}

// A page taller than the height held under the pointer scrolls inside it: its scroll bar shows,
// in a lane of its own beside the page's cards, and scrolls to the page's end. Off the bar the
// window takes the page's height and the bar goes again.
TEST_F(PanelHost, APageCutByTheHeldHeightShowsItsScrollBar)
{
    settings.configuration.animations = false;
    host->positionAndOrderFront();
    ASSERT_NO_FATAL_FAILURE(expand());
    // Two running tasks: the sessions page shows both at length.
    store->setDemo(false);
    store->useRunningTasks({u"codex"_s}, 2);
    CompactPanelModel& model = *host->model();
    model.renew();
    const auto settled = [&] {
        QCoreApplication::processEvents();
        return std::abs(frame().height() - model.desiredHeight()) < 1;
    };
    model.showPanelPage(WorkbenchPage::continuity);
    ASSERT_TRUE(QTest::qWaitFor(settled, 5000));
    auto* content = host->panel()->rootObject()->findChild<QQuickItem*>(u"panelContent"_s);
    ASSERT_NE(content, nullptr);
    QQuickItem* bar = nullptr;
    for (QQuickItem* child : content->findChildren<QQuickItem*>()) {
        if (child->inherits("QQuickScrollBar") && child->property("orientation").toInt() == Qt::Vertical)
            bar = child;
    }
    ASSERT_NE(bar, nullptr);
    // As a person sees it: the style fades the handle of a bar shown only while scrolling.
    const auto drawn = [bar] {
        const auto* handle = bar->property("contentItem").value<QQuickItem*>();
        return bar->isVisible() && handle && handle->opacity() > 0;
    };
    EXPECT_FALSE(drawn()) << "the continuity page fits";
    const int shortHeight = frame().height();

    const QPoint onBar(frame().width() / 2, shortHeight - 30);
    QMouseEvent move(QEvent::MouseMove, onBar, host->panel()->mapToGlobal(QPointF(onBar)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(host->panel(), &move);
    model.showPanelPage(WorkbenchPage::sessions);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return host->panel()->rootObject()->property("heldHeight").toInt() == shortHeight; }, 5000))
        << "the sessions page needs no more than the continuity page";
    EXPECT_EQ(frame().height(), shortHeight);
    ASSERT_TRUE(QTest::qWaitFor(drawn, 5000)) << "a cut page without its bar";
    EXPECT_LT(bar->property("size").toDouble(), 1);
    // The page ends left of the bar.
    const auto* page = content->findChild<QQuickItem*>(u"pageContent"_s);
    ASSERT_NE(page, nullptr);
    EXPECT_LE(page->mapToItem(content, QPointF(page->width(), 0)).x(), bar->x());
    // Scrolled to the end, the page's last line lies inside the held window.
    bar->setProperty("position", 1 - bar->property("size").toDouble());
    const QRectF end = page->mapRectToItem(content, QRectF(0, page->height() - 1, page->width(), 1));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return page->mapRectToItem(content, QRectF(0, page->height() - 1, page->width(), 1)).bottom() <=
                   content->height();
        },
        5000))
        << "the page's end at " << end.bottom() << " in a view of " << content->height();

    cross(away(), QEvent::Leave);
    EXPECT_TRUE(QTest::qWaitFor(settled, 5000));
    EXPECT_GT(frame().height(), shortHeight);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !drawn(); }, 5000)) << "the whole page shows";
}

// The dock's labels are wider in English: while the panel stays open, the region that takes
// clicks follows the dock's bar into the new language and back.
TEST_F(PanelHost, TheOpenedDocksInputRegionFollowsTheLanguage)
{
    LuneLocalization& localization = LuneLocalization::shared();
    const LuneLanguage before = localization.selection();
    localization.setSelection(LuneLanguage::simplifiedChinese);
    settings.configuration.animations = false;
    host->positionAndOrderFront();
    ASSERT_NO_FATAL_FAILURE(expand());
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame().height() > 100; }, 5000));
    // The bar's extent in its middle row.
    const auto barWidth = [&] {
        const int row = host->panel()->height() - 30;
        return (host->panel()->mask() & QRect(0, row, host->panel()->width(), 1)).boundingRect().width();
    };
    const std::set<LuneFeature>& enabled = settings.configuration.enabled;
    const double chinese = PanelDock::width(enabled);
    ASSERT_NEAR(barWidth(), chinese, 1);
    localization.setSelection(LuneLanguage::english);
    const double english = PanelDock::width(enabled);
    ASSERT_GT(english, chinese) << "the English labels are wider";
    EXPECT_NEAR(barWidth(), english, 1);
    localization.setSelection(LuneLanguage::simplifiedChinese);
    EXPECT_NEAR(barWidth(), chinese, 1);
    EXPECT_EQ(value().phase, Phase::Expanded);
    localization.setSelection(before);
}

// The desktop's reduced motion wins over the animations setting, in the window and in the content.
TEST_F(PanelHost, ReducedMotionOpensAtOnceAndReachesTheContent)
{
    settings.configuration.animations = true;
    reduceMotion = true;
    host->positionAndOrderFront();
    ASSERT_NO_FATAL_FAILURE(expand());
    host->updateCompactHeight({Phase::Expanded, value().revision, 300});
    QCoreApplication::processEvents();
    EXPECT_EQ(frame().size(), QSize(760, 300));
    const CompactPanelModel* model = host->model();
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->reduceMotion());
    EXPECT_FALSE(model->animated());

    reduceMotion = false;
    host->accessibilityAppearanceChanged();
    EXPECT_FALSE(model->reduceMotion());
    EXPECT_TRUE(model->animated());
}

TEST_F(PanelHost, WithTheNotchOffTheToggleOpensTheWorkbench)
{
    settings.configuration.notchEnabled = false;
    host->performCompactToggle();
    EXPECT_EQ(workbenchPresented, 1);
    EXPECT_FALSE(host->windowExists());
}

TEST_F(PanelHost, EscapeDismissesOneLevelOnlyWhileOpened)
{
    settings.configuration.animations = false;
    host->positionAndOrderFront();
    QSignalSpy dismissals(&host->presentation(), &LuneCompactPresentation::dismissRequested);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(host->panel(), &escape);
    EXPECT_EQ(dismissals.count(), 0);

    ASSERT_NO_FATAL_FAILURE(expand());
    QCoreApplication::sendEvent(host->panel(), &escape);
    EXPECT_EQ(dismissals.count(), 1);
}

TEST_F(PanelHost, CodexRefreshesOnceAfterTheOpeningSettles)
{
    host->positionAndOrderFront();
    host->performCompactToggle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->codexRefreshes > 0; }, 2000));
    QTest::qWait(450);
    EXPECT_EQ(store->codexRefreshes, 1);
}

TEST_F(PanelHost, ASupersededOpeningRefreshesNothing)
{
    host->positionAndOrderFront();
    host->performCompactToggle();
    host->performCompactToggle();
    QTest::qWait(500);
    EXPECT_EQ(store->codexRefreshes, 0);
}

// The whole road of one hover, driven only by the pointer's events on the strip: resting on it
// opens the preview after the dwell, leaving closes it after the exit delay.
TEST_F(PanelHost, ThePointerOnTheStripOpensThePreviewAndLeavingClosesIt)
{
    const auto monitor = watchHover();
    hoverOverAndLeave(frame());
}

// A collapse by a key or from the tray, or the workbench presented at start-up, happens with the
// pointer anywhere. No event of ours says where it is until it reaches the strip, so the collapse
// itself looks: only a pointer on the strip or the panel's last frame keeps hover suppressed.
TEST_F(PanelHost, ACollapseSuppressesHoverOnlyUnderThePointer)
{
    const auto monitor = watchHover();
    const QRect strip = frame();

    const struct
    {
        const char* name;
        std::function<void()> collapse;
    } collapses[] = {
        {"the toggle from the opened panel", [this] { host->performCompactToggle(); }},
        {"the workbench presented", [this] { host->collapse(); }},
    };
    for (const auto& item : collapses) {
        SCOPED_TRACE(item.name);
        ASSERT_NO_FATAL_FAILURE(expand());
        QCursor::setPos(frame().center());
        item.collapse();
        ASSERT_EQ(value().phase, Phase::Resident);
        EXPECT_TRUE(host->interaction().suppressUntilExit) << "under the pointer";

        ASSERT_NO_FATAL_FAILURE(expand());
        QCursor::setPos(away());
        item.collapse();
        ASSERT_EQ(value().phase, Phase::Resident);
        EXPECT_FALSE(host->interaction().suppressUntilExit) << "away";
        // Resting on the strip then opens the preview as ever.
        ASSERT_NO_FATAL_FAILURE(hoverOverAndLeave(strip));
    }
}

} // namespace
} // namespace ferrolune::compactPanelHostTest

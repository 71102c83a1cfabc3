#include "WorkbenchWindowFixture.h"
#include "app/shell/WorkbenchWindow.h"
#include "app/shell/startup/NamedItem.h"
#include "app/store/FerroluneStore.h"
#include "app/store/WorkbenchPage.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <algorithm>
#include <functional>

namespace ferrolune::test::toolTipPlacementTest {
namespace {

using namespace Qt::StringLiterals;

// The tool tips open in the window, each as drawn (its frame, in the window's coordinates). A
// tip is a child of the item it is declared in, and a list's rows are no children of the list.
QList<QRectF> openTips(QQuickWindow* window)
{
    QList<QRectF> tips;
    const std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        const QObjectList& objects = item->children();
        for (const QObject* object : objects) {
            const auto* frame = object->inherits("QQuickToolTip") && object->property("opened").toBool()
                                    ? object->property("background").value<QQuickItem*>()
                                    : nullptr;
            if (const QQuickItem* drawn = frame ? frame->parentItem() : nullptr)
                tips << drawn->mapRectToScene(QRectF(0, 0, drawn->width(), drawn->height()));
        }
        const QList<QQuickItem*> children = item->childItems();
        for (QQuickItem* child : children)
            visit(child);
    };
    visit(window->contentItem());
    return tips;
}

// What is wrong with a tip drawn at `tip` for a pointer at `pointer`: outside the window, or not
// beside the pointer (just under it, or just above it where the window ends below).
QString misplaced(const QRectF& tip, const QPointF& pointer, const QSizeF& window)
{
    const QString where = u"tip %1,%2 %3×%4 for the pointer at %5,%6"_s.arg(tip.x())
                              .arg(tip.y())
                              .arg(tip.width())
                              .arg(tip.height())
                              .arg(pointer.x())
                              .arg(pointer.y());
    if (!QRectF(QPointF(0, 0), window).contains(tip))
        return where + u" leaves the window"_s;
    const bool across = pointer.x() >= tip.left() - 8 && pointer.x() <= tip.right() + 8;
    const bool under = tip.top() >= pointer.y() + 8 && tip.top() <= pointer.y() + 30;
    const bool above = tip.bottom() <= pointer.y() - 2 && tip.bottom() >= pointer.y() - 20;
    return across && (under || above) ? QString() : where + u" is not beside it"_s;
}

// The workbench over the demo data, with the pointer moved as a person moves it.
class ToolTipPlacement : public WorkbenchWindowFixture
{
protected:
    void SetUp() override
    {
        // The offscreen platform turns hover effects off; a desktop's pointer has them.
        QGuiApplication::styleHints()->setUseHoverEffects(true);
        WorkbenchWindowFixture::SetUp();
    }

    // The session heads shown, top to bottom, once the sessions page has settled.
    QList<QQuickItem*> heads()
    {
        QList<QQuickItem*> found;
        const std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
            if (!item->isVisible())
                return;
            if (item->objectName() == u"head"_s)
                found << item;
            const QList<QQuickItem*> children = item->childItems();
            for (QQuickItem* child : children)
                visit(child);
        };
        visit(window()->contentItem());
        return found;
    }

    // Rests the pointer at `at` until a tip opens there; what is wrong with where it opened.
    QString tipAt(const QPointF& at)
    {
        QTest::mouseMove(window(), at.toPoint());
        if (!QTest::qWaitFor([this] { return !openTips(window()).isEmpty(); }, 5000))
            return u"no tip opened"_s;
        const QList<QRectF> tips = openTips(window());
        return tips.size() == 1 ? misplaced(tips.constFirst(), at.toPoint(), window()->size())
                                : u"%1 tips open"_s.arg(tips.size());
    }
};

// The pointer on a session's head by the window's right edge (the chevron) and by the bottom
// edge, at the default size and at the minimum: the tip opens beside the pointer, inside the
// window; and it goes when the pointer leaves or the page changes under it.
TEST_F(ToolTipPlacement, ATipOpensBesideThePointerAndGoesWithIt)
{
    const HomeOverride homeOverride(QByteArray::fromStdString(temporary.file("home")));
    FerroluneApplicationDelegate* launched = nullptr;
    ASSERT_NO_FATAL_FAILURE(launch(launched));
    FerroluneStore& store = *launched->store();
    for (const QSize size : {window()->size(), window()->minimumSize()}) {
        SCOPED_TRACE(std::to_string(size.width()) + "×" + std::to_string(size.height()));
        window()->resize(size);
        store.showPage(WorkbenchPage::sessions);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window()->size() == size && heads().size() > 1; }, 10000));
        ASSERT_TRUE(settled());
        const QList<QQuickItem*> shown = heads();
        // The first head's chevron, a few pixels from the window's right edge.
        QQuickItem* first = shown.constFirst();
        const QPointF chevron = first->mapToScene(QPointF(first->width() - 6, first->height() / 2));
        EXPECT_GT(chevron.x(), size.width() - 40);
        EXPECT_EQ(tipAt(chevron).toStdString(), "");
        QTest::mouseMove(window(), QPoint(2, 2));
        EXPECT_TRUE(QTest::qWaitFor([this] { return openTips(window()).isEmpty(); }, 5000));
        // The lowest head the list shows, near the list's foot.
        const QQuickItem* list = shown.constFirst();
        while (list && !list->inherits("QQuickFlickable"))
            list = list->parentItem();
        ASSERT_NE(list, nullptr);
        const double listFoot = list->mapToScene(QPointF(0, list->height())).y() - 4;
        const auto lowest = std::find_if(shown.rbegin(), shown.rend(), [&](const QQuickItem* head) {
            return head->mapToScene(QPointF(0, 0)).y() < listFoot - 8;
        });
        ASSERT_NE(lowest, shown.rend());
        const QPointF top = (*lowest)->mapToScene(QPointF((*lowest)->width() / 2, 0));
        const QPointF foot(top.x(), std::min(listFoot, top.y() + (*lowest)->height() - 4));
        EXPECT_GT(foot.y(), size.height() - 120);
        EXPECT_EQ(tipAt(foot).toStdString(), "");
        // Another page under the resting pointer.
        store.showPage(WorkbenchPage::usage);
        EXPECT_TRUE(QTest::qWaitFor([this] { return openTips(window()).isEmpty(); }, 5000));
        QTest::mouseMove(window(), QPoint(2, 2));
    }
}

// "Open workspace" pressed at the guide's end: the sessions page comes up under the resting
// pointer, and the tip that opens there opens beside the pointer.
TEST_F(ToolTipPlacement, TheGuidesLastStepLeavesNoTipAwayFromThePointer)
{
    const HomeOverride homeOverride(QByteArray::fromStdString(temporary.file("home")));
    FerroluneApplicationDelegate* launched = nullptr;
    ASSERT_NO_FATAL_FAILURE(launch(launched));
    FerroluneStore& store = *launched->store();
    store.setUtilityPage(WorkbenchUtilityPage::gettingStarted);
    QObject* guide = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (guide = pageObject("advance()")) != nullptr; }, 10000));
    QMetaObject::invokeMethod(guide, "advance");
    QMetaObject::invokeMethod(guide, "advance");
    ASSERT_TRUE(settled());
    QQuickItem* open = namedItem(window()->contentItem(), u"guideMain"_s);
    ASSERT_NE(open, nullptr);
    const QPointF at = open->mapToScene(QPointF(open->width() / 2, open->height() / 2));
    QTest::mouseMove(window(), at.toPoint());
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
    ASSERT_TRUE(QTest::qWaitFor([this] { return heads().size() > 1; }, 10000));
    ASSERT_TRUE(settled());
    // A session's head now lies under the pointer: the pointer nudged on the same spot, its tip
    // opens by the pointer, and goes as the pointer leaves.
    const QPointF nudged = at + QPointF(1, 0);
    QTest::mouseMove(window(), nudged.toPoint());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !openTips(window()).isEmpty(); }, 5000));
    for (const QRectF& tip : openTips(window()))
        EXPECT_EQ(misplaced(tip, nudged, window()->size()).toStdString(), "");
    QTest::mouseMove(window(), QPoint(2, 2));
    EXPECT_TRUE(QTest::qWaitFor([this] { return openTips(window()).isEmpty(); }, 5000));
}

} // namespace
} // namespace ferrolune::test::toolTipPlacementTest

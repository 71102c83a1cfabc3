/*
 * Walks a Qt Quick item tree and returns one text line for each layout fault it finds: texts and
 * leaf controls that are cut by a clipping ancestor, lie outside the window, cover each other or
 * sit under a scroll bar drawn at rest. A single recursive walk judges items against the clips
 * above them and stores what stays visible, along with the drawn bars. Two later passes compare
 * those stored rectangles pairwise, so they depend on the walk having run first. Rectangles are
 * compared in scene coordinates, with small tolerances for rounding.
 */
#include "PageReach.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <utility>
#include <vector>

namespace ferrolune::test {

using namespace Qt::StringLiterals;

bool isBox(QQuickItem* item)
{
    if (item->objectName() == u"pageArea"_s || item->inherits("QQuickPopupItem"))
        return true;
    // A radius of 3, or a rounded rectangle with no children, does not count as a box.
    return item->inherits("QQuickRectangle") && item->property("radius").toDouble() >= 4 &&
           !item->childItems().isEmpty();
}

QString describe(QQuickItem* item)
{
    // QML-defined types carry a generated suffix, so "Card_QMLTYPE_12" is cut to "Card".
    QString name = QString::fromLatin1(item->metaObject()->className()).section(u"_QML"_s, 0, 0);
    if (!item->objectName().isEmpty())
        name += u" \""_s + item->objectName() + u'"';
    const QString text = item->property("text").toString();
    if (!text.isEmpty())
        name += u" «"_s + text.left(60) + u'»';
    return name;
}

namespace {

// ScrollBar.policy's AlwaysOn: the bar is drawn at rest.
constexpr int alwaysOn = 2;

QRectF sceneRect(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QString rectText(const QRectF& rect)
{
    return u"%1,%2 %3×%4"_s.arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

bool shows(const QQuickItem* item)
{
    // isVisible() already takes hidden parents into account, but opacity() is the item's own
    // value. A faded parent hides its children only because walk() and holdsControl() stop
    // descending at it.
    return item->isVisible() && item->opacity() >= 0.01;
}

bool isText(const QQuickItem* item)
{
    return (item->inherits("QQuickText") || item->inherits("QQuickTextEdit")) &&
           !item->property("text").toString().isEmpty();
}

bool holdsControl(const QQuickItem* item)
{
    const QList<QQuickItem*> children = item->childItems();
    for (const QQuickItem* child : children) {
        if (shows(child) && (child->inherits("QQuickControl") || holdsControl(child)))
            return true;
    }
    return false;
}

// A control that is one thing to press, type into or read, not a frame around others.
bool isLeafControl(const QQuickItem* item)
{
    if (!item->inherits("QQuickControl"))
        return false;
    for (const char* frame : {"QQuickScrollView", "QQuickPane", "QQuickPopupItem", "QQuickContainer",
                              "QQuickScrollBar", "QQuickScrollIndicator"}) {
        if (item->inherits(frame))
            return false;
    }
    // A control with another visible control inside counts as a frame; walk() then goes into it
    // and judges the inner ones instead.
    return !holdsControl(item);
}

// The scroll bars drawn at rest beside `flickable` (its own, or its scroll view's) along
// `orientation`.
QQuickItem* drawnBar(const QQuickItem* flickable, Qt::Orientation orientation)
{
    // A bar may be a child of the flickable itself or of the scroll view around it, so both places
    // are searched.
    QList<QQuickItem*> candidates = flickable->childItems();
    if (QQuickItem* view = flickable->parentItem(); view && view->inherits("QQuickScrollView"))
        candidates += view->childItems();
    for (QQuickItem* bar : candidates) {
        if (bar->inherits("QQuickScrollBar") && shows(bar) &&
            bar->property("orientation").toInt() == orientation &&
            bar->property("policy").toInt() == alwaysOn)
            return bar;
    }
    return nullptr;
}

// The flickable a scroll bar moves.
QQuickItem* scrolledBy(const QQuickItem* bar)
{
    QQuickItem* owner = bar->parentItem();
    if (owner && owner->inherits("QQuickScrollView"))
        return owner->property("contentItem").value<QQuickItem*>();
    return owner && owner->inherits("QQuickFlickable") ? owner : nullptr;
}

// Good for one run: findings, elements and bars pile up in the members and are not cleared. The
// root must already be in a window, since the constructor reads the window's size.
class Reach
{
public:
    // The window's own size: a scene larger than the window is cut by it.
    Reach(QQuickItem* root, QString where)
        : m_window(0, 0, root->window()->width(), root->window()->height()), m_where(std::move(where))
    {}

    QStringList findings(QQuickItem* root)
    {
        walk(root, {}, nullptr);
        overlaps();
        barsOverContent();
        return m_findings;
    }

private:
    struct Element
    {
        QQuickItem* item = nullptr;
        // The part left after all clips at the current scroll position, not the item's full
        // rectangle.
        QRectF shown;
        // Nearest enclosing popup item, or null for the page itself.
        QQuickItem* layer = nullptr;
        bool box = false;
    };

    void report(QQuickItem* item, const QString& fault)
    {
        m_findings << m_where + u": "_s + describe(item) + u" "_s + fault;
    }

    // Whether `rect` (of an item inside `flickable`) is brought into view by scrolling along
    // `orientation`: the flickable scrolls that way with a bar drawn, and the rect lies within the
    // content it scrolls through.
    bool reachable(QQuickItem* item, const QRectF& rect, QQuickItem* flickable, Qt::Orientation orientation)
    {
        // A scroll view clips as its flickable does.
        if (flickable->inherits("QQuickScrollView"))
            flickable = flickable->property("contentItem").value<QQuickItem*>();
        if (!flickable || !flickable->inherits("QQuickFlickable"))
            return false;
        const bool vertical = orientation == Qt::Vertical;
        const double extent = flickable->property(vertical ? "contentHeight" : "contentWidth").toDouble();
        const double size = vertical ? flickable->height() : flickable->width();
        // Content must exceed the viewport by more than 1: an extent of 600.5 in a height of 600
        // does not count as scrolling.
        if (extent <= size + 1 || !drawnBar(flickable, orientation))
            return false;
        const auto* content = flickable->property("contentItem").value<QQuickItem*>();
        if (!content || !content->isAncestorOf(item))
            return false;
        const QRectF inContent = content->mapRectFromScene(rect);
        // The content need not start at 0. With an origin of -40 and an extent of 500, positions
        // from -41 to 461 are accepted, tolerance included.
        const double origin = flickable->property(vertical ? "originY" : "originX").toDouble();
        const double low = vertical ? inContent.top() : inContent.left();
        const double high = vertical ? inContent.bottom() : inContent.right();
        if (low < origin - 1 || high > origin + extent + 1) {
            report(item, u"lies past the end of what %1 scrolls (%2 of %3)"_s.arg(describe(flickable))
                             .arg(rectText(inContent))
                             .arg(extent));
            // True even though the item is out of range: the fault is already reported, and false
            // would make judge() report it again as a cut.
            return true;
        }
        return true;
    }

    void judge(QQuickItem* item, const QRectF& rect, const QList<QQuickItem*>& clips, QQuickItem* layer,
               bool box)
    {
        QRectF shown = rect;
        bool cut = false;
        // Goes from the innermost clip outwards and stops at the first cut, so an item gets at
        // most one such report.
        for (auto clip = clips.crbegin(); clip != clips.crend() && !cut; ++clip) {
            const QRectF area = sceneRect(*clip);
            const bool across = rect.left() < area.left() - 1 || rect.right() > area.right() + 1;
            const bool along = rect.top() < area.top() - 1 || rect.bottom() > area.bottom() + 1;
            // Each direction needs its own bar. An item from 580 to 620 in an area ending at 600
            // passes only if the area scrolls vertically to it; its shown part then becomes 580 to
            // 600.
            if (!box && ((across && !reachable(item, rect, *clip, Qt::Horizontal)) ||
                         (along && !reachable(item, rect, *clip, Qt::Vertical)))) {
                report(item, u"is cut by %1 (%2 beyond %3) with no bar to scroll it into view"_s
                                 .arg(describe(*clip))
                                 .arg(rectText(rect))
                                 .arg(rectText(area)));
                cut = true;
            }
            shown = shown.intersected(area);
        }
        // Items scrolled or clipped wholly out of sight are not stored, so they cannot overlap
        // anything.
        if (shown.isEmpty())
            return;
        // Tests the visible part, so what a clip hides does not count as outside the window, and
        // an item already reported as cut is not reported twice.
        if (!box && !cut && !m_window.adjusted(-1, -1, 1, 1).contains(shown))
            report(item,
                   u"lies outside the window (%1 beyond %2)"_s.arg(rectText(shown)).arg(rectText(m_window)));
        m_elements.push_back({item, shown, layer, box});
    }

    // `clips` and `layer` are passed by value, so what one branch adds never reaches its siblings.
    void walk(QQuickItem* item, QList<QQuickItem*> clips, QQuickItem* layer)
    {
        if (!shows(item))
            return;
        if (item->inherits("QQuickPopupItem"))
            layer = item;
        const bool sized = item->width() > 0 && item->height() > 0;
        if (item->inherits("QQuickScrollBar")) {
            if (item->property("policy").toInt() != alwaysOn)
                return;
            // A bar past the window's edge says there is more while nobody can reach it.
            const QRectF drawn = sceneRect(item);
            if (!m_window.adjusted(-1, -1, 1, 1).contains(drawn))
                report(
                    item,
                    u"lies outside the window (%1 beyond %2)"_s.arg(rectText(drawn)).arg(rectText(m_window)));
            m_bars.push_back({item, drawn, layer});
            return;
        }
        if (sized && isText(item)) {
            // A text's bounding rectangle follows its laid-out text, which can be larger or
            // smaller than the item's width and height.
            const QRectF drawn =
                item->inherits("QQuickText") ? item->mapRectToScene(item->boundingRect()) : sceneRect(item);
            judge(item, drawn, clips, layer, false);
            // Texts and leaf controls end the descent. Otherwise a button's label would be stored
            // as a separate element.
            return;
        }
        if (sized && isLeafControl(item)) {
            judge(item, sceneRect(item), clips, layer, false);
            return;
        }
        if (sized && isBox(item) && !item->inherits("QQuickPopupItem") && item->objectName() != u"pageArea"_s)
            judge(item, sceneRect(item), clips, layer, true);
        // Added after the item's own judgement: an item is held against its ancestors' clips, and
        // its own clip applies only to its children.
        if (item->clip())
            clips.append(item);
        const QList<QQuickItem*> children = item->childItems();
        for (QQuickItem* child : children)
            walk(child, clips, layer);
    }

    void overlaps()
    {
        for (std::size_t first = 0; first < m_elements.size(); ++first) {
            const Element& one = m_elements[first];
            // Starting at first + 1 visits each pair once. A box as `one` skips the whole inner
            // loop, since boxes are expected to lie behind their content.
            for (std::size_t second = first + 1; second < m_elements.size() && !one.box; ++second) {
                const Element& other = m_elements[second];
                // Different layers are skipped because a popup normally covers the page beneath
                // it.
                if (other.box || other.layer != one.layer || one.item->isAncestorOf(other.item) ||
                    other.item->isAncestorOf(one.item))
                    continue;
                const QRectF common = one.shown.intersected(other.shown);
                // Both sides must exceed 2, so neighbours sharing a strip of 10×2 pass.
                if (common.width() > 2 && common.height() > 2)
                    report(
                        one.item,
                        u"and %1 lie over each other (%2)"_s.arg(describe(other.item)).arg(rectText(common)));
            }
        }
    }

    void barsOverContent()
    {
        for (const Element& bar : m_bars) {
            QQuickItem* flickable = scrolledBy(bar.item);
            if (!flickable)
                continue;
            // Boxes are included here, unlike in overlaps(), but only elements inside the
            // flickable this bar moves are checked.
            for (const Element& element : m_elements) {
                const QRectF common = element.shown.intersected(bar.shown);
                if (element.layer == bar.layer && flickable->isAncestorOf(element.item) &&
                    common.width() > 0.5 && common.height() > 1)
                    report(element.item, u"lies under the scroll bar of %1"_s.arg(describe(flickable)));
            }
        }
    }

    QRectF m_window;
    QString m_where;
    QStringList m_findings;
    std::vector<Element> m_elements;
    std::vector<Element> m_bars;
};

} // namespace

// `where` prefixes each finding, and an empty list means no fault was found. A new Reach per call
// keeps results from mixing.
QStringList unreachable(QQuickItem* root, const QString& where)
{
    return Reach(root, where).findings(root);
}

} // namespace ferrolune::test

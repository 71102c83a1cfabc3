#include "Explorer.h"

#include "ControlKinds.h"
#include "PageReach.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <tuple>

namespace ferrolune::test {

using namespace Qt::StringLiterals;

namespace {

// A text that matches nothing a page lists.
const QString unmatched = u"zzqqxx"_s;
// Places opened from places opened from places: deeper than that a person rarely goes.
constexpr int deepest = 3;

bool isPopupItem(const QQuickItem* item)
{
    return item->inherits("QQuickPopupItem");
}

bool isToolTip(const QQuickItem* item)
{
    return isPopupItem(item) && item->parent() && item->parent()->inherits("QQuickToolTip");
}

// What tells a popup apart from the others when it opens again: its type, its name and its
// title.
QString popupIdentity(const QQuickItem* item)
{
    const QObject* popup = item->parent();
    if (!popup)
        return describe(const_cast<QQuickItem*>(item));
    return QString::fromLatin1(popup->metaObject()->className()).section(u"_QML"_s, 0, 0) + u'#' +
           popup->objectName() + u'[' + popup->property("title").toString() + u']';
}

// The popups shown in `window`, by their items.
QList<QQuickItem*> openPopups(QQuickWindow* window)
{
    QList<QQuickItem*> found;
    const std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        if (!shows(item))
            return;
        if (isPopupItem(item) && !isToolTip(item))
            found << item;
        const QList<QQuickItem*> children = item->childItems();
        for (QQuickItem* child : children)
            visit(child);
    };
    if (window)
        visit(window->contentItem());
    return found;
}

QList<QQuickWindow*> shownWindows()
{
    QList<QQuickWindow*> found;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows) {
        if (auto* quick = qobject_cast<QQuickWindow*>(window); quick && quick->isVisible())
            found << quick;
    }
    return found;
}

QList<QQuickItem*> allOpenPopups()
{
    QList<QQuickItem*> found;
    for (QQuickWindow* window : shownWindows())
        found << openPopups(window);
    return found;
}

// Scrolls every flickable above `item` until it is in view, as a person scrolls to a control.
void bringIntoView(QQuickItem* item)
{
    for (QQuickItem* above = item->parentItem(); above; above = above->parentItem()) {
        if (!above->inherits("QQuickFlickable"))
            continue;
        const QRectF shown = above->mapRectFromItem(item, QRectF(0, 0, item->width(), item->height()));
        for (const auto& [position, extent, size, origin, low, high] :
             {std::tuple{"contentY", "contentHeight", above->height(), "originY", shown.top(),
                         shown.bottom()},
              std::tuple{"contentX", "contentWidth", above->width(), "originX", shown.left(),
                         shown.right()}}) {
            const double at = above->property(position).toDouble();
            const double most =
                above->property(origin).toDouble() + std::max(0.0, above->property(extent).toDouble() - size);
            double moved = at;
            if (high > size)
                moved = at + (high - size);
            if (low - (moved - at) < 0)
                moved = at + low;
            moved = std::clamp(moved, above->property(origin).toDouble(), most);
            if (moved != at)
                above->setProperty(position, moved);
        }
    }
}

// Scrolls `item` into view, and the part of it a person then sees in its window.
QRectF visiblePart(QQuickItem* item)
{
    bringIntoView(item);
    const QQuickWindow* window = item->window();
    return shownPart(item, sceneRect(item)).intersected(QRectF(0, 0, window->width(), window->height()));
}

} // namespace

Explorer::Explorer(Hooks hooks) : m_hooks(std::move(hooks)), m_judge(m_hooks.data, m_hooks.english) {}

QStringList Explorer::findings() const
{
    return m_findings;
}

void Explorer::explore(Place start)
{
    // Seen is where the walk starts, not where an earlier walk left the application (the panel's
    // footer leaves the workbench on another page).
    if (start.reach())
        m_hooks.settle();
    m_placesSeen.insert(m_hooks.whereabouts());
    m_queue.push_back(std::move(start));
    while (!m_queue.empty()) {
        const Place place = m_queue.front();
        m_queue.pop_front();
        explorePlace(place);
    }
}

bool Explorer::arrive(const Place& place)
{
    // From a clean slate: whatever a place before left open is closed first.
    for (QQuickItem* popup : allOpenPopups()) {
        if (popup->parent())
            QMetaObject::invokeMethod(popup->parent(), "close");
    }
    const char* failed = !place.reach()      ? "reach"
                         : !m_hooks.settle() ? "settle"
                         : !place.here()     ? "here"
                         : !place.root()     ? "root"
                                             : nullptr;
    if (failed) {
        std::printf("[ lost     ] %s: %s\n", qPrintable(place.name), failed);
        std::fflush(stdout);
    }
    return failed == nullptr;
}

void Explorer::report(const QString& where, const QStringList& faults)
{
    // A fault met in many states is reported where it was met first.
    for (const QString& fault : faults) {
        if (!m_faults.contains(fault)) {
            m_faults.insert(fault);
            m_findings << where + u": "_s + fault;
        }
    }
}

void Explorer::explorePlace(const Place& place)
{
    std::printf("[ place    ] %s\n", qPrintable(place.name));
    std::fflush(stdout);
    // A place that an operation before this one took away (a record deleted, a page switched
    // off) is the walk's loss, not the application's fault.
    if (!arrive(place))
        return;
    report(place.name + u" on arrival"_s, m_hooks.printed());
    judge(place, u"arrival"_s);
    for (;;) {
        if (!place.here() && !arrive(place))
            return;
        QQuickItem* root = place.root();
        const std::vector<Control> found = controls(root);
        const auto next = std::find_if(found.begin(), found.end(), [&](const Control& control) {
            return !m_done.contains(key(place, control)) && !m_navigators.contains(control.shape);
        });
        if (next == found.end())
            return;
        const Control& control = *next;
        m_done.insert(key(place, control));
        // Named now: the operation may destroy it.
        const QString label = describe(control.item);
        const QString step = place.name + u" › "_s + control.kind + u" "_s + describeWithin(control.item);
        std::printf("[ operate  ] %s\n", qPrintable(step));
        std::fflush(stdout);

        QElapsedTimer took;
        took.start();
        const QString whereBefore = m_hooks.whereabouts();
        const QList<QQuickItem*> popupsBefore = allOpenPopups();
        const QList<QQuickWindow*> windowsBefore = shownWindows();
        wheel(place, control);
        operate(control);
        ++m_operations;
        m_hooks.settle();
        report(step, m_hooks.printed());

        // What the operation opened: places of their own, explored after this one.
        bool opened = false;
        if (place.depth < deepest) {
            const QString shape = control.shape;
            for (QQuickItem* popup : allOpenPopups()) {
                if (popupsBefore.contains(popup) || popup == root)
                    continue;
                opened = true;
                const QString identity = popupIdentity(popup);
                const auto find = [identity]() -> QQuickItem* {
                    const QList<QQuickItem*> open = allOpenPopups();
                    for (auto item = open.crbegin(); item != open.crend(); ++item) {
                        if (popupIdentity(*item) == identity)
                            return *item;
                    }
                    return nullptr;
                };
                m_queue.push_front(
                    Place{place.name + u" › "_s + identity,
                          [from = place, shape, this] { return pressOpener(from, shape, this); }, find,
                          [find] { return find() != nullptr; }, place.depth + 1, place.rank});
            }
            for (QQuickWindow* window : shownWindows()) {
                if (windowsBefore.contains(window))
                    continue;
                opened = true;
                const QPointer<QQuickWindow> shownWindow(window);
                m_queue.push_front(
                    Place{place.name + u" › window "_s + window->title(),
                          [from = place, shape, this] { return pressOpener(from, shape, this); },
                          [shownWindow] { return shownWindow ? shownWindow->contentItem() : nullptr; },
                          [shownWindow] { return shownWindow && shownWindow->isVisible(); }, place.depth + 1,
                          place.rank});
            }
        }
        if (const QString whereAfter = m_hooks.whereabouts(); whereAfter != whereBefore) {
            if (m_placesSeen.contains(whereAfter)) {
                m_navigators.insert(control.shape);
            } else if (!opened) {
                m_placesSeen.insert(whereAfter);
                const QString shape = control.shape;
                const int rank = m_hooks.rank(whereAfter);
                // After every place of its rank or lower.
                const auto at = std::find_if(m_queue.begin(), m_queue.end(),
                                             [rank](const Place& queued) { return queued.rank > rank; });
                m_queue.insert(
                    at,
                    Place{whereAfter, [from = place, shape, this] { return pressOpener(from, shape, this); },
                          place.root, [this, whereAfter] { return m_hooks.whereabouts() == whereAfter; },
                          place.depth, rank});
            }
        }
        judge(place, label);

        // Back where the person was: a switch or box turned back, what opened closed again,
        // the place shown.
        if (QQuickItem* item = control.item; item && item->property("checkable").toBool() &&
                                             item->isVisible() && item->isEnabled() &&
                                             allOpenPopups() == popupsBefore) {
            operate(control);
            m_hooks.settle();
        }
        for (QQuickItem* popup : allOpenPopups()) {
            if (!popupsBefore.contains(popup) && popup->parent())
                QMetaObject::invokeMethod(popup->parent(), "close");
        }
        for (QQuickWindow* window : shownWindows()) {
            if (!windowsBefore.contains(window))
                window->close();
        }
        m_hooks.restore();
        m_hooks.settle();
        report(step + u", coming back"_s, m_hooks.printed());
        std::printf("[ took     ] %lld ms\n", took.elapsed());
        std::fflush(stdout);
    }
}

bool Explorer::pressOpener(const Place& from, const QString& shape, Explorer* self)
{
    if (!self->arrive(from))
        return false;
    for (const Control& control : self->controls(from.root())) {
        if (control.shape == shape) {
            self->operate(control);
            return self->m_hooks.settle();
        }
    }
    return false;
}

std::vector<Explorer::Control> Explorer::controls(QQuickItem* root) const
{
    std::vector<Control> found;
    if (!root)
        return found;
    const std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        if (!shows(item) || !item->isEnabled() || isToolTip(item))
            return;
        // A popup is a place of its own.
        if (item != root && isPopupItem(item))
            return;
        if (const QString kind = controlKind(item); !kind.isEmpty())
            found.push_back({item, kind, shape(item, root)});
        const QList<QQuickItem*> children = item->childItems();
        for (QQuickItem* child : children)
            visit(child);
    };
    visit(root);
    return found;
}

QString Explorer::shape(QQuickItem* item, QQuickItem* root) const
{
    // What it is and says, without the home's data: rows of one list are one shape. A name the
    // code gave it tells it apart whatever it says now (a list shows the option chosen).
    QString label = item->objectName().isEmpty() ? item->property("text").toString() : QString();
    if (item->objectName().isEmpty() &&
        (label.isEmpty() || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))) {
        const QAccessibleInterface* face =
            exposed(item) ? QAccessible::queryAccessibleInterface(item) : nullptr;
        label = face ? face->text(QAccessible::Name) : QString();
    }
    if (item->objectName().isEmpty() &&
        (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")))
        label = item->property("placeholderText").toString();
    for (const QString& data : m_hooks.data) {
        if (!data.isEmpty() && label.contains(data))
            label.replace(data, u"·"_s);
    }
    for (QChar& c : label) {
        if (c.isDigit())
            c = u'#';
    }
    QString path;
    int named = 0;
    for (const QQuickItem* above = item->parentItem(); above && above != root && named < 4;
         above = above->parentItem()) {
        if (!above->objectName().isEmpty()) {
            path += u'/' + above->objectName();
            ++named;
        }
    }
    return QString::fromLatin1(item->metaObject()->className()).section(u"_QML"_s, 0, 0) + u'#' +
           item->objectName() + u'[' + label.left(80) + u']' + path;
}

QString Explorer::key(const Place& place, const Control& control) const
{
    return (m_hooks.shared(control.item) ? u"*"_s : place.name) + u"|"_s + control.shape;
}

void Explorer::operate(const Control& control)
{
    QQuickItem* item = control.item;
    if (!item || !item->window())
        return;
    if (control.kind == u"editable text"_s)
        type(item);
    else if (control.kind != u"selectable text"_s && control.kind != u"QQuickScrollBar"_s)
        press(item);
}

void Explorer::press(QQuickItem* item)
{
    if (item->width() <= 0 || item->height() <= 0)
        return;
    const QRectF shown = visiblePart(item);
    if (!shown.isEmpty())
        QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, shown.center().toPoint());
}

void Explorer::typeText(QQuickItem* item, const QString& text)
{
    QQuickWindow* window = item->window();
    for (const QChar letter : text) {
        if (!window)
            return;
        // A frame between letters, as between a person's keystrokes: rows the last letter asked
        // for are being made when the next arrives.
        QSignalSpy drawn(window, &QQuickWindow::frameSwapped);
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type,
                          letter.isLetter() && letter.unicode() < 128
                              ? Qt::Key_A + (letter.toUpper().unicode() - u'A')
                              : 0,
                          Qt::NoModifier, QString(letter));
            QGuiApplication::sendEvent(window, &key);
        }
        drawn.wait(500);
    }
}

QString Explorer::matchingWord(QQuickItem* field) const
{
    // A word of the first title or name of the home the window shows: what a search there finds.
    QString found;
    const std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        if (!found.isEmpty() || !shows(item) || item == field)
            return;
        if (item->inherits("QQuickText")) {
            const QString text = item->property("text").toString();
            const bool data =
                std::any_of(m_hooks.data.begin(), m_hooks.data.end(),
                            [&](const QString& known) { return known.size() >= 4 && text.contains(known); });
            if (data) {
                for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
                    if (word.size() >= 4 && std::all_of(word.begin(), word.end(), [](QChar c) {
                            return c.unicode() < 128 && c.isLetter();
                        })) {
                        found = word;
                        return;
                    }
                }
            }
        }
        const QList<QQuickItem*> children = item->childItems();
        for (QQuickItem* child : children)
            visit(child);
    };
    if (field->window())
        visit(field->window()->contentItem());
    return found.isEmpty() ? u"flaky"_s : found;
}

void Explorer::type(QQuickItem* item)
{
    press(item);
    if (!item->hasActiveFocus())
        item->forceActiveFocus(Qt::MouseFocusReason);
    QQuickWindow* window = item->window();
    if (!window || !item->hasActiveFocus())
        return;
    const auto clear = [window] {
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Backspace);
    };
    clear();
    typeText(item, matchingWord(item));
    m_hooks.settle();
    clear();
    typeText(item, unmatched);
    m_hooks.settle();
    clear();
}

void Explorer::wheel(const Place& place, const Control& control)
{
    if (!control.item || m_wheeled.contains(key(place, control)))
        return;
    m_wheeled.insert(key(place, control));
    // A read that lands while the wheel turns (a connection made, a list grown) can change the page
    // under the pointer, and a loaded machine can drop a turn: a wheel is judged to scroll nothing
    // once it has done so twice over a page that stayed as it was.
    int still = 0;
    for (int turn = 0; turn < 4 && control.item; ++turn) {
        const Turn turned = turnWheel(control.item);
        if (turned.outcome == Turn::Moved || turned.outcome == Turn::None)
            return;
        if (turned.outcome == Turn::Still && ++still == 2) {
            report(place.name, {u"the wheel over "_s + describeWithin(control.item) +
                                u" scrolls nothing, while "_s + turned.area + u" has more to show"_s});
            return;
        }
        std::printf("[ rewheel  ] %s\n",
                    turned.outcome == Turn::Still ? "nothing moved" : "the page changed");
        m_hooks.settle();
    }
}

Explorer::Turn Explorer::turnWheel(QQuickItem* item)
{
    if (item->width() <= 0 || item->height() <= 0)
        return {};
    // The nearest area above it that scrolls up and down.
    QQuickItem* area = nullptr;
    for (QQuickItem* above = item->parentItem(); above && !area; above = above->parentItem()) {
        if (above->inherits("QQuickFlickable") && above->property("interactive").toBool() &&
            above->property("contentHeight").toDouble() > above->height() + 1)
            area = above;
    }
    if (!area)
        return {};
    const QRectF shown = visiblePart(item);
    if (shown.isEmpty())
        return {};
    QQuickWindow* window = item->window();
    // A control that takes the wheel itself (a spin box steps its value) is not in the way; a scroll
    // view between them has less to show than the area, which is the nearest with more.
    for (QQuickItem* above = item; above && above != area; above = above->parentItem()) {
        if (above->inherits("QQuickControl") && !above->inherits("QQuickScrollView") &&
            above->property("wheelEnabled").toBool())
            return {};
    }
    // Every area between the item and the one that scrolls, and where each stands.
    QList<std::pair<QPointer<QQuickItem>, double>> stands;
    for (QQuickItem* above = item; above; above = above->parentItem()) {
        if (above->inherits("QQuickFlickable"))
            stands.append({above, above->property("contentY").toDouble()});
        if (above == area)
            break;
    }
    // The page as the wheel meets it: where the item lies in what the area scrolls, and how much
    // that is. Scrolling moves neither.
    QPointer<QQuickItem> held = item;
    QPointer<QQuickItem> scrolled = area->property("contentItem").value<QQuickItem*>();
    const auto page = [&] {
        return held && scrolled && held->isVisible()
                   ? std::tuple{held->mapRectToItem(scrolled, held->boundingRect()),
                                scrolled->property("height").toDouble()}
                   : std::tuple{QRectF(), -1.0};
    };
    const auto before = page();
    const double origin = area->property("originY").toDouble();
    const bool down = area->property("contentY").toDouble() <= origin + 1;
    const QPointF at = shown.center();
    // Two notches a short turn apart, as a hand turns it: a flickable takes its speed from the
    // time between them.
    for (int notch = 0; notch < 2; ++notch) {
        QWheelEvent turned(at, window->mapToGlobal(at), QPoint(), QPoint(0, down ? -120 : 120), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
        m_wheelTime += 100;
        turned.setTimestamp(m_wheelTime);
        QGuiApplication::sendEvent(window, &turned);
    }
    const bool moved = QTest::qWaitFor(
        [&] {
            return std::any_of(stands.begin(), stands.end(), [](const auto& stand) {
                return stand.first && stand.first->property("contentY").toDouble() != stand.second;
            });
        },
        2000);
    const Turn turned{moved              ? Turn::Moved
                      : page() == before ? Turn::Still
                                         : Turn::Changed,
                      stands.isEmpty() || !stands.back().first ? QString() : describe(stands.back().first)};
    for (const auto& [flickable, contentY] : stands) {
        if (flickable) {
            QMetaObject::invokeMethod(flickable, "cancelFlick");
            flickable->setProperty("contentY", contentY);
        }
    }
    return turned;
}

void Explorer::judge(const Place& place, const QString& step)
{
    QQuickItem* root = place.root();
    if (!root || !root->window())
        return;
    // Each state once: the controls it shows tell it apart.
    QStringList shapes;
    for (const Control& control : controls(root))
        shapes << control.shape;
    if (m_statesJudged.contains(place.name + shapes.join(u'\n')))
        return;
    m_statesJudged.insert(place.name + shapes.join(u'\n'));
    report(place.name + u" after "_s + step, m_judge.faults(root));
}

} // namespace ferrolune::test

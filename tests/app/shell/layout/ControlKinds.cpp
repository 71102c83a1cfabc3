/*
 * Sorts Qt Quick items by runtime class name, properties and connected signals, and works out how
 * they are announced and how much of them shows. Explorer walks an item tree with these functions:
 * shows prunes hidden branches, controlKind picks what to operate, and sceneRect with shownPart
 * gives the spot to click. Answers describe the scene at the moment of the call, so they go stale
 * once it changes.
 */
#include "ControlKinds.h"

#include "PageReach.h"

#include <QMetaMethod>
#include <QQuickItem>
#include <QSet>
#include <algorithm>

namespace ferrolune::test {

using namespace Qt::StringLiterals;

namespace {

// Whether a QML handler (or anything else) listens to one of `signalNames` of `object`:
// `QObject::isSignalConnected` is open to QObject's heirs only, not to a test.
class SignalPeek : public QObject
{
public:
    static bool listened(const QObject* object, const QSet<QByteArray>& signalNames)
    {
        const QMetaObject* meta = object->metaObject();
        for (int index = 0; index < meta->methodCount(); ++index) {
            const QMetaMethod method = meta->method(index);
            // Matching by name covers every overload of a signal. The member pointer, taken
            // through the heir, has QObject's own type, so it can be applied to an object that is
            // no SignalPeek.
            if (method.methodType() == QMetaMethod::Signal && signalNames.contains(method.name()) &&
                (object->*(&SignalPeek::isSignalConnected))(method))
                return true;
        }
        return false;
    }
};

} // namespace

bool actsOn(QAccessible::Role role)
{
    static const QSet<QAccessible::Role> roles{
        QAccessible::Button,     QAccessible::CheckBox,       QAccessible::RadioButton,
        QAccessible::ComboBox,   QAccessible::SpinBox,        QAccessible::Slider,
        QAccessible::Dial,       QAccessible::EditableText,   QAccessible::MenuItem,
        QAccessible::ListItem,   QAccessible::PageTab,        QAccessible::Link,
        QAccessible::ButtonMenu, QAccessible::ButtonDropDown, QAccessible::Cell,
        QAccessible::Row,        QAccessible::TreeItem,       QAccessible::HotkeyField,
        QAccessible::ScrollBar,  QAccessible::StaticText};
    return roles.contains(role);
}

QString controlKind(const QQuickItem* item)
{
    for (const char* control : {"QQuickAbstractButton", "QQuickSpinBox", "QQuickComboBox", "QQuickSlider",
                                "QQuickRangeSlider", "QQuickDial", "QQuickScrollBar"}) {
        if (item->inherits(control))
            return QString::fromLatin1(control);
    }
    if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) {
        if (!item->property("readOnly").toBool())
            return u"editable text"_s;
        // Text a person reaches with the keyboard to read and copy, such as a command's output.
        if (item->property("activeFocusOnTab").toBool() && item->property("enabled").toBool())
            return u"selectable text"_s;
        // Plain read-only text ends here, so a tap handler on it is not looked at.
        return {};
    }
    static const QSet<QByteArray> mouseSignals{"clicked", "pressed", "released", "doubleClicked",
                                               "pressAndHold"};
    // An area that accepts no buttons, such as one only for hovering, takes no press.
    if (item->inherits("QQuickMouseArea") && item->isEnabled() &&
        item->property("acceptedButtons").toInt() != 0 && SignalPeek::listened(item, mouseSignals))
        return u"mouse area"_s;
    static const QSet<QByteArray> tapSignals{"tapped", "singleTapped", "doubleTapped", "longPressed"};
    // Pointer handlers are plain objects, not items, so childItems() would miss them.
    const QObjectList& objects = item->children();
    for (const QObject* object : objects) {
        if (object->inherits("QQuickTapHandler") && object->property("enabled").toBool() &&
            SignalPeek::listened(object, tapSignals))
            return u"tap handler"_s;
    }
    return {};
}

bool exposed(const QQuickItem* item)
{
    const QObjectList& objects = item->children();
    // The attached Accessible object is a QObject child of the item it describes; without one the
    // item counts as not exposed.
    return std::any_of(objects.begin(), objects.end(), [](const QObject* object) {
        return object->inherits("QQuickAccessibleAttached") && !object->property("ignored").toBool();
    });
}

QAccessibleInterface* announcedFor(QQuickItem* item)
{
    for (QQuickItem* at = item; at; at = at->parentItem()) {
        QAccessibleInterface* face = exposed(at) ? QAccessible::queryAccessibleInterface(at) : nullptr;
        // An exposed item with another role, such as a pane, does not end the climb.
        if (face && actsOn(face->role()))
            return face;
    }
    return nullptr;
}

QString describeWithin(QQuickItem* item)
{
    const QString name = describe(item);
    for (const QQuickItem* above = item->parentItem(); above; above = above->parentItem()) {
        if (!above->objectName().isEmpty())
            return name + u" in \""_s + above->objectName() + u'"';
    }
    return name;
}

bool shows(const QQuickItem* item)
{
    // isVisible() already takes in hidden parents, but opacity is the item's own; a faded parent
    // is caught only by a walk that checks it on the way down.
    return item->isVisible() && item->opacity() >= 0.01;
}

QRectF sceneRect(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QRectF shownPart(const QQuickItem* item, const QRectF& rect)
{
    QRectF shown = rect;
    for (const QQuickItem* above = item->parentItem(); above; above = above->parentItem()) {
        // A rect spanning y 90 to 130 under a clipping item spanning 0 to 100 keeps 90 to 100.
        // With no overlap the result is empty, and Explorer::press then clicks nothing.
        if (above->clip())
            shown = shown.intersected(sceneRect(above));
    }
    return shown;
}

} // namespace ferrolune::test

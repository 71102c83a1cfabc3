#pragma once

#include <QQuickItem>
#include <QString>

namespace ferrolune::test {

// The first item named `name` under `item`, itself included; with `shownOnly`, the first one
// shown.
inline QQuickItem* namedItem(QQuickItem* item, const QString& name, bool shownOnly = false)
{
    if (item->objectName() == name && (!shownOnly || item->isVisible()))
        return item;
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = namedItem(child, name, shownOnly))
            return found;
    }
    return nullptr;
}

} // namespace ferrolune::test

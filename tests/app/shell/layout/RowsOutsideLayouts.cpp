/*
 * Walks an item tree, hidden items included, and words a finding for each Repeater that sits
 * directly in a Qt Quick layout. The recursion carries one list down, so findings come in tree
 * order, parents before children.
 */
#include "RowsOutsideLayouts.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QUrl>

namespace ferrolune::test {

using namespace Qt::StringLiterals;

namespace {

// The item's QML type or class and its name, as a finding shows them.
QString named(const QQuickItem* item)
{
    // Cuts the suffix the engine adds to types made in QML: "Card_QMLTYPE_12" becomes "Card".
    QString name = QString::fromLatin1(item->metaObject()->className()).section(u"_QML"_s, 0, 0);
    if (!item->objectName().isEmpty())
        name += u" \""_s + item->objectName() + u'"';
    return name;
}

// The file whose text wrote `item`.
QString writtenIn(const QQuickItem* item)
{
    const QQmlContext* context = qmlContext(item);
    return context ? context->baseUrl().fileName() : u"?"_s;
}

void collect(QQuickItem* item, const QString& where, QStringList& found)
{
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) {
        // A Repeater gives its rows to its own parent item, so the parent's type tells where they
        // land.
        if (child->inherits("QQuickRepeater") && item->inherits("QQuickLayout")) {
            const QQuickItem* above = item->parentItem();
            while (above && above->objectName().isEmpty())
                above = above->parentItem();
            found << where + u": "_s + named(child) + u" in "_s + writtenIn(child) +
                         u" repeats its rows into "_s + named(item) + u" (under "_s +
                         (above ? named(above) : u"nothing named"_s) + u')';
        }
        collect(child, where, found);
    }
}

} // namespace

QStringList rowsInLayouts(QQuickItem* root, const QString& where)
{
    QStringList found;
    collect(root, where, found);
    return found;
}

} // namespace ferrolune::test

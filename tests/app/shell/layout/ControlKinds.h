#pragma once

#include <QAccessible>
#include <QRectF>
#include <QString>

class QQuickItem;

namespace ferrolune::test {

// What a person can press, type into, select from or drag in an item tree, and how assistive
// technology announces it.

// Roles of what a person acts on; a control announced with any other role (a pane, a group, no
// role) is one assistive technology cannot offer as a control.
bool actsOn(QAccessible::Role role);

// What a person can press, type into or drag, or nothing: controls, text that is not read-only
// or that a person selects to copy, scroll bars, and a mouse area or tap handler that does
// something when pressed.
QString controlKind(const QQuickItem* item);

// Whether assistive technology sees `item` at all: Qt Quick exposes only items with accessible
// properties, set in QML or by a control itself.
bool exposed(const QQuickItem* item);

// What assistive technology announces for `item`: the item itself, or the nearest item above it
// that it acts for (a row that a mouse area fills, a spin box around its text); none when
// nothing on the way is announced with a role a person acts on.
QAccessibleInterface* announcedFor(QQuickItem* item);

// The item as a finding names it, with the nearest named item above it.
QString describeWithin(QQuickItem* item);

// Whether the item is drawn: visible and not faded out.
bool shows(const QQuickItem* item);
QRectF sceneRect(const QQuickItem* item);
// The part of `rect` (of `item`, in the scene) that clipping items above it leave shown.
QRectF shownPart(const QQuickItem* item, const QRectF& rect);

} // namespace ferrolune::test

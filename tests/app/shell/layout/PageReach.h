#pragma once

#include <QString>
#include <QStringList>

class QQuickItem;

namespace ferrolune::test {

// A drawn box with something in it: a rounded rectangle holding items, a pop-up's frame, the
// page area.
bool isBox(QQuickItem* item);
// The item's class, name and text, for a finding.
QString describe(QQuickItem* item);

// What a person cannot reach or read in a window: a control or text outside the window, cut by
// an area that clips it with no drawn bar to scroll it into view, placed where scrolling never
// brings it, lying under another control or text, or under a scroll bar. Controls that hold
// other controls (cards, scroll views) are judged by what they hold.
QStringList unreachable(QQuickItem* root, const QString& where);

} // namespace ferrolune::test

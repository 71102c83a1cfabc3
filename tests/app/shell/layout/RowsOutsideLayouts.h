#pragma once

#include <QString>
#include <QStringList>

class QQuickItem;

namespace ferrolune::test {

// Every Repeater under `root` whose rows would be direct children of a Qt Quick layout
// (ColumnLayout, RowLayout, GridLayout, StackLayout), hidden ones included: its rows belong in a
// positioner (Column, Row, Flow, Grid) that the layout places. Qt 6.4's layouts read rows the
// Repeater released when a new list and a rearrange meet in one turn. Each finding names the
// Repeater, the layout it sits in, the nearest named item above and the file it is written in.
QStringList rowsInLayouts(QQuickItem* root, const QString& where);

} // namespace ferrolune::test

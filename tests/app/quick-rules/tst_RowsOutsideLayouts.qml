import QtQuick
import QtQuick.Layouts
import QtTest

// A Repeater's rows sit in a positioner that a layout places, never in the layout itself. Here a
// Repeater's list is replaced (as a language switch or a hook event replaces a model's list) while
// the layouts around it change width in the same turn, shown or hidden (a page behind, a closed
// section). With the rows as direct children of the inner ColumnLayout, Qt 6.4.2's layouts read
// the rows the Repeater released when hidden, and crash at the width change; when shown, they
// leave the new rows at a width the layouts no longer have. In a Column, the layout holds only
// the Column, which lives on.
Item {
    id: scene

    width: 400
    height: 400

    Component {
        id: nested

        ColumnLayout {
            id: outer

            property var rows: []
            readonly property alias repeater: repeater
            readonly property alias column: column

            ColumnLayout {
                Layout.fillWidth: true

                Text {
                    text: "Rows"
                }

                Column {
                    id: column

                    Layout.fillWidth: true
                    spacing: 4

                    Repeater {
                        id: repeater

                        model: outer.rows

                        RowLayout {
                            required property string modelData

                            width: column.width

                            Text {
                                Layout.fillWidth: true
                                text: parent.modelData
                                wrapMode: Text.Wrap
                            }

                            Text {
                                text: "·"
                            }
                        }
                    }
                }
            }
        }
    }

    TestCase {
        id: testCase

        name: "RowsOutsideLayouts"
        when: windowShown

        function rows(count, turn) {
            const list = []
            for (let i = 0; i < count; ++i)
                list.push("row " + i + " of turn " + turn)
            return list
        }

        function test_rowsReplacedWhileTheLayoutsChangeWidth_data() {
            return [
                {tag: "equal length, shown", changing: false, shown: true},
                {tag: "changing count, shown", changing: true, shown: true},
                {tag: "equal length, hidden", changing: false, shown: false},
                {tag: "changing count, hidden", changing: true, shown: false}
            ]
        }

        function test_rowsReplacedWhileTheLayoutsChangeWidth(data) {
            const layout = nested.createObject(scene, {width: 300, visible: data.shown})
            for (let turn = 0; turn < 20; ++turn) {
                const before = []
                for (let i = 0; i < layout.repeater.count; ++i)
                    before.push(layout.repeater.itemAt(i))
                // One turn: a new list, and a new width for the layouts.
                const count = data.changing ? 1 + turn % 4 : 3
                layout.rows = rows(count, turn)
                layout.width = turn % 2 ? 300 : 160
                if (data.shown)
                    verify(waitForItemPolished(layout))
                else
                    wait(0)
                compare(layout.repeater.count, count)
                for (let i = 0; i < count; ++i) {
                    const row = layout.repeater.itemAt(i)
                    compare(row.modelData, "row " + i + " of turn " + turn)
                    if (data.shown)
                        tryCompare(row, "width", layout.width)
                    // Each row is made anew: the old ones were released with their list.
                    verify(before.indexOf(row) < 0, "row " + i + " of turn " + turn + " is an old one")
                }
            }
            // Shown at last, the rows of the last list take the layouts' width.
            layout.visible = true
            for (let i = 0; i < layout.repeater.count; ++i)
                tryCompare(layout.repeater.itemAt(i), "width", layout.width)
            layout.destroy()
            // The layouts and every released row are deleted here.
            wait(0)
        }
    }
}

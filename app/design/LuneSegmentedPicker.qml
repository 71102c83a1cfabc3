pragma ComponentBehavior: Bound

import QtQuick
import Ferrolune.Design

// One choice among a few options, side by side; the title is read by assistive
// technologies only.
Item {
    id: picker

    property string title
    property var options: []
    property var selection
    // The display text of each option, in the order of `options`; the option itself when missing.
    property var labels: []
    // Space around each option's text; a narrow column asks for less.
    property int segmentPadding: 20

    // The user chose `option`. The owner changes `selection`: setting it here would undo its
    // binding, and a later change of the model (a page opened elsewhere) would no longer show.
    signal activated(var option)

    // The segments' own widths; a picker made wider shares what is left among them, so no empty
    // slot opens beside the first or the last.
    readonly property real naturalWidth: {
        let total = Math.max(0, segments.count - 1) * row.spacing;
        for (let index = 0; index < segments.count; ++index)
            total += segments.itemAt(index)?.implicitWidth ?? 0;
        return total;
    }
    readonly property real shareOfRest: segments.count > 0 ? Math.max(0, width - 4 - naturalWidth) / segments.count : 0

    implicitWidth: naturalWidth + 4
    implicitHeight: 28
    Accessible.role: Accessible.PageTabList
    Accessible.name: title

    Rectangle {
        anchors.fill: parent
        radius: 7
        color: LuneTheme.faded(LuneTheme.surface, 0.8)
        border.width: 0.5
        border.color: LuneTheme.line
    }

    Row {
        id: row

        anchors.centerIn: parent
        spacing: 2

        Repeater {
            id: segments

            model: picker.options

            delegate: Rectangle {
                id: segment

                required property var modelData
                required property int index
                readonly property bool selected: picker.selection === modelData

                implicitWidth: Math.max(44, caption.implicitWidth + picker.segmentPadding)
                width: implicitWidth + picker.shareOfRest
                implicitHeight: picker.height - 4
                radius: 6
                color: selected ? LuneTheme.raised : (hover.hovered ? LuneTheme.faded(LuneTheme.raised, 0.5) : "transparent")
                border.width: selected ? 0.5 : 0
                border.color: LuneTheme.line
                Accessible.role: Accessible.PageTab
                Accessible.name: caption.text
                Accessible.selected: selected

                Text {
                    id: caption

                    anchors.centerIn: parent
                    text: segment.index < picker.labels.length ? picker.labels[segment.index] : String(segment.modelData)
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    font.weight: segment.selected ? Font.DemiBold : Font.Normal
                    color: segment.selected ? LuneTheme.text : LuneTheme.secondary
                }

                HoverHandler {
                    id: hover
                }

                TapHandler {
                    onTapped: picker.activated(segment.modelData)
                }
            }
        }
    }
}

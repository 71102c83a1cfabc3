pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Ferrolune.Design
import Ferrolune.Workbench

// The segmented page control of the workbench's header: usage, sessions and pick up later. It
// marks the segment of the page shown, and none while another page is shown.
Rectangle {
    id: navigation

    required property WorkbenchModel model

    implicitWidth: 330
    implicitHeight: 32
    radius: 9
    // The raised tone alone barely shows on the light palette.
    color: LuneTheme.faded(LuneTheme.secondary, 0.1)
    Accessible.role: Accessible.PageTabList
    Accessible.name: Localized.text("主导航")

    // Positioned, not laid out: Qt 6.4's layouts read rows a new list released.
    Row {
        id: segmentRow

        // Each button's own width, by which the row is shared.
        readonly property list<real> preferred: Array.from(segmentRow.children)
                                                     .filter(item => item !== segmentRepeater)
                                                     .map(button => button.implicitWidth)

        anchors.fill: parent
        anchors.margins: 3
        spacing: 2

        Repeater {
            id: segmentRepeater

            model: navigation.model?.segments ?? []

            AbstractButton {
                id: segmentButton

                required property workbenchSegment modelData
                required property int index
                readonly property workbenchSegment segment: modelData
                readonly property bool selected: segment.page === navigation.model?.selectedSegment

                objectName: "segment-" + segment.page
                width: PixelShares.width(segmentRow.width, segmentRow.spacing, segmentRow.preferred, index)
                height: segmentRow.height
                text: segment.title
                Accessible.role: Accessible.PageTab
                Accessible.name: segment.title
                Accessible.checked: selected
                contentItem: Text {
                    text: segmentButton.text
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    font.weight: segmentButton.selected ? Font.DemiBold : Font.Normal
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: segmentButton.selected ? LuneTheme.text : LuneTheme.secondary
                    elide: Text.ElideRight
                }
                background: Rectangle {
                    radius: 7
                    color: segmentButton.selected ? LuneTheme.background : "transparent"
                    border.width: segmentButton.selected ? 1 : 0
                    border.color: LuneTheme.faded(LuneTheme.secondary, 0.25)
                }
                onClicked: navigation.model.selectSegment(segment.page)
            }
        }
    }
}

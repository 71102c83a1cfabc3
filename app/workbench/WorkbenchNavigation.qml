pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Workbench

// The segmented page control of the workbench's header: usage, sessions and pick up later. It
// marks the segment of the page shown, and none while another page is shown.
Rectangle {
    id: navigation

    required property WorkbenchModel model
    // What a button shows between a feature's switch and its removal: the list is already
    // shorter than the button's index until the button goes.
    property workbenchSegment noSegment

    implicitWidth: 330
    implicitHeight: 32
    radius: 9
    // The raised tone alone barely shows on the light palette.
    color: LuneTheme.faded(LuneTheme.secondary, 0.1)
    Accessible.role: Accessible.PageTabList
    Accessible.name: Localized.text("主导航")

    RowLayout {
        anchors.fill: parent
        anchors.margins: 3
        spacing: 2

        // By count, so new titles update the buttons in place: buttons made anew while the row
        // measures them leave its layout holding destroyed items.
        Repeater {
            model: navigation.model?.segments.length ?? 0

            AbstractButton {
                id: segmentButton

                required property int index
                readonly property workbenchSegment segment: navigation.model?.segments[index] ?? navigation.noSegment
                readonly property bool selected: segment.page === navigation.model?.selectedSegment

                objectName: "segment-" + segment.page
                Layout.fillWidth: true
                Layout.fillHeight: true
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

import QtQuick
import QtQuick.Controls
import Ferrolune.Design
import Ferrolune.Panel

// The resident strip: which agents work, left of the camera gap; the count or a recovery
// warning right of it. A click anywhere toggles the panel.
AbstractButton {
    id: strip

    objectName: "residentStrip"

    required property CompactPanelModel model
    readonly property ResidentStripModel content: model.strip
    // Half of what is left beside the camera gap, for each group.
    readonly property real groupWidth: Math.max(0, (width - 54 - model.cameraWidth) / 2)
    // The pointer rested on the strip long enough for its tip.
    property bool tipDue: false

    implicitHeight: content.stripHeight
    hoverEnabled: true
    Accessible.name: content.accessibility
    onClicked: model.toggle()
    onHoveredChanged: strip.tipDue = false

    Timer {
        interval: 600
        running: strip.hovered && !strip.tipDue && strip.content.toolTip.length > 0
        onTriggered: {
            const below = strip.mapToGlobal(strip.width / 2, strip.height)
            tip.x = Math.round(below.x - tip.width / 2)
            tip.y = Math.round(below.y + 6)
            strip.tipDue = true
        }
    }

    // The tip hangs below the strip in a window of its own: the strip's window is no taller
    // than the strip, so a tip inside it would cover the strip's own text.
    Window {
        id: tip

        objectName: "stripToolTip"
        flags: Qt.ToolTip | Qt.FramelessWindowHint | Qt.WindowDoesNotAcceptFocus
        visible: strip.tipDue && strip.hovered && strip.visible && tipText.text.length > 0
        width: Math.min(tipText.implicitWidth, 360) + 16
        height: tipText.implicitHeight + 10
        color: Qt.rgba(LuneTheme.background.r, LuneTheme.background.g, LuneTheme.background.b, 1)

        Rectangle {
            anchors.fill: parent
            color: "transparent"
            border.width: 1
            border.color: LuneTheme.faded(LuneTheme.secondary, 0.35)
        }

        Text {
            id: tipText

            x: 8
            y: 5
            width: Math.min(implicitWidth, 360)
            text: strip.content.toolTip
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: LuneTheme.text
            font.pixelSize: 12
        }
    }

    background: Item {}

    contentItem: ResidentStripContent {
        content: strip.content
        groupWidth: strip.groupWidth
    }
}

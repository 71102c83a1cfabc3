import QtQuick
import QtQuick.Controls
import Ferrolune.Design
import Ferrolune.Panel

// The resident strip: which agents work, left of the camera gap; the count or a recovery
// warning right of it. A click anywhere toggles the panel.
AbstractButton {
    id: strip

    required property CompactPanelModel model
    readonly property ResidentStripModel content: model.strip
    // Half of what is left beside the camera gap, for each group.
    readonly property real groupWidth: Math.max(0, (width - 54 - model.cameraWidth) / 2)

    implicitHeight: content.stripHeight
    hoverEnabled: true
    Accessible.name: content.accessibility
    onClicked: model.toggle()

    PlainToolTip {
        visible: strip.hovered && text.length > 0
        delay: 600
        text: strip.content.toolTip
    }

    background: Item {}

    contentItem: ResidentStripContent {
        content: strip.content
        groupWidth: strip.groupWidth
    }
}

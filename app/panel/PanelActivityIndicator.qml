import QtQuick
import Ferrolune.Design

// Three bars that rise and fall while `active`; still otherwise, so an idle strip draws nothing.
Row {
    id: indicator

    property bool active: false
    property bool animated: true

    spacing: 2
    height: 12

    Repeater {
        model: 3

        Rectangle {
            id: bar

            required property int index

            width: 3
            radius: 1.5
            anchors.bottom: parent.bottom
            height: indicator.active ? 5 + 7 * phase : 4
            color: indicator.active ? LuneTheme.mint : LuneTheme.muted

            property real phase: 0.5

            SequentialAnimation on phase {
                running: indicator.active && indicator.animated
                loops: Animation.Infinite
                PauseAnimation { duration: bar.index * 120 }
                NumberAnimation { from: 0.2; to: 1; duration: 360; easing.type: Easing.InOutSine }
                NumberAnimation { from: 1; to: 0.2; duration: 360; easing.type: Easing.InOutSine }
            }
        }
    }
}

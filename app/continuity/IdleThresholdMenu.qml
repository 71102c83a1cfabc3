pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Ferrolune.Continuity
import Ferrolune.Design
import Ferrolune.Workbench

// The idle threshold in days: a borderless pull-down with a check mark on the current choice.
AbstractButton {
    id: button

    required property WorkbenchStore store

    objectName: "idleThresholdMenu"
    enabled: idle.canDecide
    hoverEnabled: true
    opacity: enabled ? 1 : 0.45
    text: idle.thresholdTitle
    onClicked: menu.popup(button, 0, -menu.implicitHeight - 4)

    IdleProjectDetailModel {
        id: idle
        store: button.store
    }

    PlainToolTip {
        shown: button.hovered
        openDelay: 600
        text: Localized.text("多少天没有新的对话，算作闲置项目")
    }

    background: Item {}

    contentItem: Text {
        text: button.text
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: button.hovered ? LuneTheme.text : LuneTheme.secondary
    }

    ContinuityMenu {
        id: menu
        objectName: "thresholdItems"

        Repeater {
            model: idle.thresholdChoices

            ContinuityMenuItem {
                required property var modelData

                text: modelData.label
                checkmark: modelData.checked
                // Closed first, changed after: the change rebuilds these items, which would
                // leave it open.
                onTriggered: {
                    menu.close()
                    Qt.callLater(idle.setThreshold, modelData.days)
                }
            }
        }
    }
}

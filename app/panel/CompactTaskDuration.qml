import QtQuick
import Ferrolune.Design
import Ferrolune.Panel

// The run time beside one live task, at its ideal size.
Text {
    id: duration

    required property CompactPanelModel panel
    required property string taskID

    CompactTaskDurationLabel {
        id: label

        panel: duration.panel
        taskID: duration.taskID
    }

    text: label.text
    textFormat: Text.PlainText
    color: label.placeholder ? LuneTheme.muted : LuneTheme.secondary
    font.pixelSize: 12
    font.weight: Font.Medium

    HoverHandler { id: hover }

    PlainToolTip {
        shown: hover.hovered
        openDelay: 600
        text: label.toolTip
    }
}

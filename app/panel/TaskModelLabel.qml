import QtQuick
import Ferrolune.Design
import Ferrolune.Panel

// The model a task runs, with where it was learnt in the tooltip.
Row {
    id: label

    required property TaskViewModel task
    // The row never grows past this; the model's name is cut at its end instead.
    property real maximumWidth: Infinity

    spacing: 4
    visible: task.showsModel

    LuneSymbol {
        anchors.verticalCenter: parent.verticalCenter
        width: 11
        height: 11
        name: "cpu"
        color: LuneTheme.secondary
    }
    Text {
        id: caption

        width: Math.min(implicitWidth, label.maximumWidth - 15)
        text: label.task.modelText
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        color: LuneTheme.secondary
        font.pixelSize: 11

        HoverHandler { id: hover }
        PlainToolTip {
            shown: hover.hovered && label.task.modelToolTip !== ""
            openDelay: 600
            text: label.task.modelToolTip
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Usage

// The Codex connection: its status, last reading and button, then its warnings.
ColumnLayout {
    id: line

    required property UsagePageModel model
    readonly property usageCodexStatus codex: model.codexLine

    objectName: "codexLine"
    spacing: 10

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        Rectangle {
            implicitWidth: 6
            implicitHeight: 6
            radius: 3
            color: line.codex.connected ? LuneTheme.mint : LuneTheme.secondary
        }
        Text {
            objectName: "codexStatus"
            text: line.codex.status
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: Font.Medium
            color: LuneTheme.text
        }
        Text {
            visible: text !== ""
            text: line.codex.readText
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: LuneTheme.secondary

            HoverHandler {
                id: readHover
            }
            PlainToolTip {
                shown: readHover.hovered
                text: line.codex.readToolTip
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 8
        }
        LuneButton {
            objectName: "codexButton"
            text: line.codex.button
            enabled: line.codex.buttonEnabled
            onClicked: line.model.pressCodex()
        }
    }
    RowLayout {
        Layout.fillWidth: true
        visible: line.codex.warning !== ""
        spacing: 6

        LuneSymbol {
            Layout.preferredWidth: 12
            Layout.preferredHeight: 12
            name: "exclamationmark.circle"
            color: LuneTheme.amber
        }
        TextEdit {
            Layout.fillWidth: true
            text: line.codex.warning
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            font.pixelSize: 12
            color: LuneTheme.amber
        }
    }
    Text {
        Layout.fillWidth: true
        visible: text !== ""
        text: line.codex.note
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: LuneTheme.secondary
    }
    Text {
        objectName: "historyError"
        Layout.fillWidth: true
        visible: text !== ""
        text: line.codex.historyError
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: LuneTheme.amber
    }
}

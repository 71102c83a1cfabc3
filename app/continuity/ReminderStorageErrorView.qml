import QtQuick
import QtQuick.Layouts
import Ferrolune.Continuity
import Ferrolune.Design

// Why the reminder inbox cannot be used, and a way to read its file again.
ColumnLayout {
    id: view

    required property string title
    required property string message
    required property string reloadTitle

    signal reload

    objectName: "reminderStorageError"
    spacing: 7

    RowLayout {
        spacing: 6

        LuneSymbol {
            Layout.preferredWidth: 12
            Layout.preferredHeight: 12
            name: "exclamationmark.circle"
            color: LuneTheme.amber
        }

        Text {
            text: view.title
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.weight: Font.Medium
            color: LuneTheme.amber
        }
    }

    Text {
        objectName: "reminderErrorText"
        Layout.fillWidth: true
        text: view.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: LuneTheme.secondary
    }

    LuneButton {
        objectName: "reloadReminders"
        text: view.reloadTitle
        onClicked: view.reload()
    }
}

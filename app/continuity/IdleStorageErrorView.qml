import QtQuick
import QtQuick.Layouts
import Ferrolune.Continuity
import Ferrolune.Design

// Why the idle-project book cannot be used, and a way to read it again.
ColumnLayout {
    id: view

    required property string message
    required property string reloadTitle

    signal reload

    objectName: "idleStorageError"
    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        spacing: 6

        LuneSymbol {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 2
            Layout.preferredWidth: 12
            Layout.preferredHeight: 12
            name: "exclamationmark.circle"
            color: LuneTheme.amber
        }

        Text {
            Layout.fillWidth: true
            text: view.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: LuneTheme.amber
        }
    }

    LuneButton {
        text: view.reloadTitle
        onClicked: view.reload()
    }
}

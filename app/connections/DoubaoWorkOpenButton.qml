import QtQuick
import QtQuick.Layouts
import Ferrolune.Connections
import Ferrolune.Design
import Ferrolune.Workbench

// Opens the Doubao Work application; one request at a time, and one text when it failed.
ColumnLayout {
    id: view

    required property WorkbenchStore store
    property bool installed: false

    spacing: 6

    DoubaoWorkOpenButtonModel {
        id: button

        store: view.store
        installed: view.installed
    }

    LuneButton {
        id: openButton

        objectName: "doubaoOpen"
        text: button.title
        enabled: view.installed && !button.opening
        onClicked: button.open()

        PlainToolTip {
            shown: openButton.hovered
            text: button.help
        }
    }

    Text {
        Layout.fillWidth: true
        visible: button.error !== ""
        text: button.error
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 11
        color: LuneTheme.amber
    }
}

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Ferrolune.Continuity
import Ferrolune.Design

// A list of texts, one row each behind a symbol; the empty text when there is none. Rows are
// told apart by position, so equal texts are separate rows.
ColumnLayout {
    id: items

    required property var texts
    required property string icon
    required property color tint
    required property string emptyText

    spacing: 13

    Text {
        visible: items.texts.length === 0
        Layout.fillWidth: true
        text: items.emptyText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: LuneTheme.secondary
    }

    Repeater {
        model: items.texts.length

        RowLayout {
            required property int index

            Layout.fillWidth: true
            spacing: 8

            LuneSymbol {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 4
                Layout.preferredWidth: 12
                Layout.preferredHeight: 12
                name: items.icon
                color: items.tint
            }

            TextEdit {
                objectName: "recordItem"
                Layout.fillWidth: true
                text: items.texts[parent.index]
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.pixelSize: 14
                color: LuneTheme.text
                selectionColor: LuneTheme.faded(LuneTheme.accent, 0.35)
            }
        }
    }
}

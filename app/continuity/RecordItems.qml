pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Ferrolune.Continuity
import Ferrolune.Design

// A list of texts, one row each behind a symbol; the empty text when there is none. Rows are
// told apart by position, so equal texts are separate rows. A Column, not a layout: Qt 6.4's
// layouts read the rows a new list released.
Column {
    id: items

    required property var texts
    required property string icon
    required property color tint
    required property string emptyText

    spacing: 13

    Text {
        visible: items.texts.length === 0
        width: items.width
        text: items.emptyText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: LuneTheme.secondary
    }

    Repeater {
        model: items.texts

        RowLayout {
            id: item

            required property string modelData

            width: items.width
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
                text: item.modelData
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

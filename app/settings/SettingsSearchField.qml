import QtQuick
import QtQuick.Templates as T
import Ferrolune.Design

// The sidebar's search field in the theme's colours.
T.TextField {
    id: field

    implicitWidth: 170
    implicitHeight: 28
    leftPadding: 8
    rightPadding: 8
    font.pixelSize: 13
    color: LuneTheme.text
    selectionColor: LuneTheme.accent
    selectedTextColor: "white"
    placeholderTextColor: LuneTheme.secondary
    verticalAlignment: TextInput.AlignVCenter

    // Shown while empty.
    Text {
        x: field.leftPadding
        width: field.width - field.leftPadding - field.rightPadding
        height: field.height
        visible: field.length === 0 && !field.preeditText
        text: field.placeholderText
        textFormat: Text.PlainText
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        font: field.font
        color: field.placeholderTextColor
    }

    background: Rectangle {
        radius: 7
        color: LuneTheme.surface
        border.width: field.activeFocus ? 2 : 0.7
        border.color: field.activeFocus ? LuneTheme.blue : LuneTheme.faded(LuneTheme.secondary, 0.4)
    }
}

import QtQuick
import QtQuick.Templates as T
import Ferrolune.Design

// The application's text field: the theme's text on a raised fill with a hairline border that
// takes the accent while the field has the keyboard.
T.TextField {
    id: control

    implicitWidth: Math.max(120, placeholder.implicitWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(30, contentHeight + topPadding + bottomPadding)
    leftPadding: 10
    rightPadding: 10
    topPadding: 6
    bottomPadding: 6
    font.pixelSize: 13
    color: LuneTheme.text
    selectionColor: Qt.rgba(LuneTheme.accent.r, LuneTheme.accent.g, LuneTheme.accent.b, 0.35)
    selectedTextColor: LuneTheme.text
    placeholderTextColor: LuneTheme.secondary
    verticalAlignment: TextInput.AlignVCenter
    opacity: enabled ? 1 : 0.5
    // Named by what it asks for, where it has no label of its own to be named by.
    Accessible.name: control.placeholderText

    Text {
        id: placeholder

        x: control.leftPadding
        y: control.topPadding
        width: control.width - control.leftPadding - control.rightPadding
        height: control.height - control.topPadding - control.bottomPadding
        text: control.placeholderText
        textFormat: Text.PlainText
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        visible: !control.length && !control.preeditText
    }

    background: LuneFieldFrame {
        focused: control.activeFocus
    }
}

import QtQuick
import QtQuick.Templates as T
import Ferrolune.Design

// The application's multi-line input, framed as the text field is. Inside a scroll view the
// frame stays put while the text scrolls.
T.TextArea {
    id: control

    implicitWidth: Math.max(contentWidth + leftPadding + rightPadding,
                            implicitBackgroundWidth + leftInset + rightInset,
                            placeholder.implicitWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(contentHeight + topPadding + bottomPadding,
                             implicitBackgroundHeight + topInset + bottomInset,
                             placeholder.implicitHeight + topPadding + bottomPadding)
    padding: 8
    leftPadding: 10
    rightPadding: 10
    font.pixelSize: 13
    color: LuneTheme.text
    selectionColor: Qt.rgba(LuneTheme.accent.r, LuneTheme.accent.g, LuneTheme.accent.b, 0.35)
    selectedTextColor: LuneTheme.text
    placeholderTextColor: LuneTheme.secondary
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.PlainText
    opacity: enabled ? 1 : 0.5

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
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        visible: !control.length && !control.preeditText
    }

    background: LuneFieldFrame {
        focused: control.activeFocus
    }
}

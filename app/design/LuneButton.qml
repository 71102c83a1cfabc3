import QtQuick
import QtQuick.Templates as T
import Ferrolune.Design

// The application's button: an accent fill when prominent, otherwise a quiet card fill
// with a hairline border.
T.Button {
    id: control

    property bool prominent: false

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(32, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 14
    rightPadding: 14
    topPadding: 4
    bottomPadding: 4
    hoverEnabled: true
    font.pixelSize: 13
    font.weight: Font.Medium
    opacity: !enabled ? 0.45 : (down ? 0.7 : 1.0)
    // A hidden button is no control a person can reach; Qt would still offer it unnamed.
    Accessible.ignored: !visible

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.prominent ? "white" : LuneTheme.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        elide: Text.ElideRight
    }

    background: Rectangle {
        radius: 8
        color: control.prominent ? LuneTheme.faded(LuneTheme.accent, control.hovered ? 0.9 : 1.0)
                                 : (control.hovered ? LuneTheme.raised : LuneTheme.surface)
        border.width: control.prominent ? 0 : 0.7
        border.color: control.prominent ? "transparent" : LuneTheme.line
    }
}

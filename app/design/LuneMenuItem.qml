import QtQuick
import QtQuick.Templates as T
import Ferrolune.Design

// One entry of a LuneMenu: the theme's text, the accent behind the highlighted entry.
T.MenuItem {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(28, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 10
    rightPadding: 10
    font.pixelSize: 13
    opacity: enabled ? 1 : 0.45

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.highlighted ? "white" : LuneTheme.text
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }

    // A submenu's entry points to where it opens.
    arrow: LuneSymbol {
        x: control.mirrored ? control.leftPadding : control.width - width - control.rightPadding
        y: (control.height - height) / 2
        width: 10
        height: 10
        visible: control.subMenu
        name: "chevron.right"
        color: control.highlighted ? "white" : LuneTheme.muted
    }

    background: Rectangle {
        radius: 5
        color: control.highlighted ? LuneTheme.accent : "transparent"
    }
}

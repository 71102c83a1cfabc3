import QtQuick
import QtQuick.Controls
import Ferrolune.Design

// A tooltip that shows its text literally (ToolTip would read it as rich text), in the theme's
// colours, and that closes when the item it belongs to is hidden, as when its page goes. Long
// texts wrap at a readable width instead of running to the window's edge.
ToolTip {
    id: tip

    width: Math.min(implicitWidth, 360)

    readonly property bool ownerShown: tip.parent !== null && tip.parent.visible

    onOwnerShownChanged: {
        if (!ownerShown)
            tip.close();
    }

    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: LuneTheme.text
        font: tip.font
    }

    // Opaque: glass colours are translucent, and the page under the tip would show through.
    background: Rectangle {
        radius: 6
        color: Qt.rgba(LuneTheme.background.r, LuneTheme.background.g, LuneTheme.background.b, 1)
        border.width: 0.7
        border.color: LuneTheme.faded(LuneTheme.secondary, 0.35)
    }
}

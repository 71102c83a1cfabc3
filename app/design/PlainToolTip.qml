import QtQuick
import QtQuick.Controls

// A tooltip that shows its text literally: ToolTip would read it as rich text.
ToolTip {
    id: tip

    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: tip.palette.toolTipText
        font: tip.font
    }
}

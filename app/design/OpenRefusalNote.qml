import QtQuick
import Ferrolune.Design

// Why nothing opened, said beside the control that asked; hidden while there is nothing to say.
Text {
    objectName: "openRefusal"
    visible: text !== ""
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    font.pixelSize: 12
    color: LuneTheme.amber
}

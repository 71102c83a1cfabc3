import QtQuick
import Ferrolune.Design

// A placeholder for an empty view: a symbol, a title and an optional detail, centred.
Item {
    id: state

    property string icon
    property string title
    property string detail

    implicitWidth: column.implicitWidth + 56
    implicitHeight: column.implicitHeight + 56

    Column {
        id: column

        anchors.centerIn: parent
        width: Math.max(0, state.width - 56)
        spacing: 12

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            implicitWidth: 38
            implicitHeight: 40

            LuneSymbol {
                anchors.top: parent.top
                anchors.horizontalCenter: parent.horizontalCenter
                width: 38
                height: 38
                name: state.icon
                color: LuneTheme.blue
            }
        }

        Text {
            objectName: "title"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, column.width)
            text: state.title
            textFormat: Text.PlainText
            font.pixelSize: 18
            font.weight: Font.DemiBold
            color: LuneTheme.text
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        Text {
            objectName: "detail"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: state.detail.length > 0
            width: Math.min(implicitWidth, 330, column.width)
            text: state.detail
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: LuneTheme.secondary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}

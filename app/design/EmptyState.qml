import QtQuick
import Ferrolune.Design

// A placeholder for an empty view: a symbol, a title and an optional detail, centred.
Item {
    id: state

    property string icon
    property string title
    property string detail

    // The texts' unbroken widths come from metrics, not from the Texts: a wrapping Text's
    // implicit width changes with the width it is given.
    implicitWidth: Math.max(38, titleWidth, state.detail.length > 0 ? Math.min(detailWidth, 330) : 0) + 56
    implicitHeight: column.implicitHeight + 56

    readonly property real titleWidth: Math.ceil(titleMetrics.advanceWidth) + 1
    readonly property real detailWidth: Math.ceil(detailMetrics.advanceWidth) + 1

    TextMetrics {
        id: titleMetrics

        font: titleText.font
        text: state.title
    }

    TextMetrics {
        id: detailMetrics

        font: detailText.font
        text: state.detail
    }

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
            id: titleText

            objectName: "title"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(state.titleWidth, column.width)
            text: state.title
            textFormat: Text.PlainText
            font.pixelSize: 18
            font.weight: Font.DemiBold
            color: LuneTheme.text
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        Text {
            id: detailText

            objectName: "detail"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: state.detail.length > 0
            width: Math.min(state.detailWidth, 330, column.width)
            text: state.detail
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: LuneTheme.secondary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Ferrolune.Design

// A drop-down list of plain texts in the theme's colours.
T.ComboBox {
    id: control

    implicitWidth: 280
    implicitHeight: 30
    leftPadding: 10
    rightPadding: 26
    font.pixelSize: 12

    background: Rectangle {
        radius: 6
        color: LuneTheme.surface
        border.width: 1
        border.color: control.activeFocus ? LuneTheme.accent : LuneTheme.faded(LuneTheme.secondary, 0.6)
    }
    contentItem: Text {
        text: control.displayText
        font: control.font
        color: LuneTheme.text
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
    indicator: Text {
        x: control.width - width - 10
        y: (control.height - height) / 2
        text: "▾"
        color: LuneTheme.secondary
        font.pixelSize: 11
        textFormat: Text.PlainText
    }
    delegate: ItemDelegate {
        id: option

        required property int index
        required property string modelData

        width: ListView.view ? ListView.view.width : implicitWidth
        highlighted: ListView.isCurrentItem
        background: Rectangle {
            color: option.highlighted ? LuneTheme.faded(LuneTheme.accent, 0.2) : "transparent"
        }
        contentItem: Text {
            text: option.modelData
            font.pixelSize: 12
            color: LuneTheme.text
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
    }
    popup: T.Popup {
        y: control.height + 2
        width: control.width
        implicitHeight: Math.min(contentItem.implicitHeight + 8, 300)
        padding: 4

        background: Rectangle {
            radius: 6
            color: LuneTheme.surface
            border.width: 1
            border.color: LuneTheme.line
        }
        contentItem: LuneListView {
            clip: true
            implicitHeight: contentHeight
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
        }
    }
}

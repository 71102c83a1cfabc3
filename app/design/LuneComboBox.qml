pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Ferrolune.Design

// A menu picker in the theme's colours, its popup included, light and dark. The model is a
// list of {label, value} (or of texts, with empty roles); `currentIndex` -1 shows no choice,
// as for a stored value outside the list.
T.ComboBox {
    id: control

    implicitWidth: 140
    implicitHeight: 28
    leftPadding: 10
    rightPadding: 26
    textRole: "label"
    valueRole: "value"
    hoverEnabled: true
    font.pixelSize: 12
    opacity: enabled ? 1 : 0.45

    contentItem: Text {
        text: control.currentIndex >= 0 ? control.displayText : ""
        textFormat: Text.PlainText
        font: control.font
        color: LuneTheme.text
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    indicator: LuneSymbol {
        x: control.width - width - 8
        y: (control.height - height) / 2
        width: 12
        height: 12
        name: "chevron.up.chevron.down"
        color: LuneTheme.secondary
    }

    background: Rectangle {
        radius: 7
        color: control.hovered || control.popup.visible ? LuneTheme.raised : LuneTheme.surface
        border.width: control.visualFocus ? 2 : 0.7
        border.color: control.visualFocus ? LuneTheme.blue : LuneTheme.faded(LuneTheme.secondary, 0.4)
    }

    delegate: T.ItemDelegate {
        id: row

        required property int index
        required property var modelData

        width: ListView.view ? ListView.view.width : implicitWidth
        implicitHeight: 26
        leftPadding: 10
        rightPadding: 10
        hoverEnabled: true
        highlighted: control.highlightedIndex === index
        Accessible.name: control.textRole ? row.modelData[control.textRole] : row.modelData

        contentItem: Text {
            text: control.textRole ? row.modelData[control.textRole] : row.modelData
            textFormat: Text.PlainText
            font: control.font
            color: row.highlighted ? "white" : LuneTheme.text
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }

        background: Rectangle {
            radius: 5
            color: row.highlighted ? LuneTheme.accent
                                   : (control.currentIndex === row.index ? LuneTheme.faded(LuneTheme.blue, 0.13)
                                                                         : "transparent")
        }
    }

    popup: T.Popup {
        y: control.height + 2
        width: Math.max(control.width, contentItem.implicitWidth)
        implicitHeight: Math.min(contentItem.implicitHeight + 8, 320)
        padding: 4

        contentItem: LuneListView {
            clip: true
            implicitHeight: contentHeight
            implicitWidth: control.width
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
            boundsBehavior: Flickable.StopAtBounds
        }

        background: Rectangle {
            radius: 8
            color: Lune.dark ? "#2B2D31" : "#FFFFFF"
            border.width: 0.7
            border.color: LuneTheme.line
        }
    }
}

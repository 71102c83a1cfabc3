pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Ferrolune.Design

// The trend's provider choice in the theme's colours; `options` are {value, label} maps.
T.ComboBox {
    id: picker

    property var options: []
    property string selection

    signal chosen(string value)

    model: options
    textRole: "label"
    valueRole: "value"
    currentIndex: Math.max(0, options.findIndex(option => option.value === selection))
    implicitWidth: 136
    implicitHeight: 28
    font.pixelSize: 12
    onActivated: index => picker.chosen(options[index].value)

    contentItem: Text {
        leftPadding: 10
        rightPadding: 22
        text: picker.displayText
        textFormat: Text.PlainText
        font: picker.font
        color: LuneTheme.text
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    indicator: LuneSymbol {
        x: picker.width - width - 8
        y: (picker.height - height) / 2
        width: 10
        height: 10
        name: "chevron.down"
        color: LuneTheme.secondary
    }
    background: Rectangle {
        radius: 7
        color: picker.hovered ? LuneTheme.raised : LuneTheme.surface
        border.width: 0.7
        border.color: LuneTheme.line
    }
    delegate: ItemDelegate {
        id: option

        required property int index
        required property var modelData

        width: picker.width
        highlighted: picker.highlightedIndex === index
        // What assistive technology names the option by.
        text: option.modelData.label
        contentItem: Text {
            text: option.text
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: LuneTheme.text
            elide: Text.ElideRight
        }
        background: Rectangle {
            color: option.highlighted ? LuneTheme.raised : "transparent"
        }
    }
    popup: T.Popup {
        y: picker.height + 2
        width: picker.width
        implicitHeight: contentItem.implicitHeight + 8
        padding: 4

        contentItem: LuneListView {
            clip: true
            implicitHeight: contentHeight
            model: picker.popup.visible ? picker.delegateModel : null
            currentIndex: picker.highlightedIndex
        }
        background: Rectangle {
            radius: 8
            color: LuneTheme.surface
            border.width: 0.7
            border.color: LuneTheme.line
        }
    }
}

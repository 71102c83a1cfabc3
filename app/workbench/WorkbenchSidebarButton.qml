import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design

// One sidebar entry: icon and text over the whole width, clickable over its whole rectangle;
// filled while it is the entry the workbench marks.
AbstractButton {
    id: entry

    // The area the entry opens, named as the workbench names its marked entry.
    property string area
    property string selection
    readonly property bool selected: area !== "" && area === selection
    property string symbol
    property int pixelSize: 13
    property int weight: Font.Normal

    Layout.fillWidth: true
    // The sidebar's margin, where the features' scroll bar runs.
    Layout.rightMargin: 12
    padding: 11
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: selected
    contentItem: RowLayout {
        spacing: 8

        LuneSymbol {
            objectName: "entrySymbol"
            // A symbol the catalog lacks takes no room.
            visible: valid
            Layout.preferredWidth: 15
            Layout.preferredHeight: 15
            name: entry.symbol
            color: LuneTheme.blue
        }

        Text {
            Layout.fillWidth: true
            text: entry.text
            textFormat: Text.PlainText
            color: LuneTheme.text
            font.pixelSize: entry.pixelSize
            font.weight: entry.weight
            elide: Text.ElideRight
        }
    }
    background: Rectangle {
        radius: 10
        color: entry.selected ? LuneTheme.faded(LuneTheme.blue, 0.14) : "transparent"
    }
}

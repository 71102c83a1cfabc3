pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design

// The import controls: the file format, the button that picks a file, and what each format
// reads.
ColumnLayout {
    id: controls

    required property var model
    property string providerName: ""

    spacing: 10

    RowLayout {
        Layout.fillWidth: true

        Text {
            Layout.fillWidth: true
            text: Localized.text("添加对话")
            textFormat: Text.PlainText
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: LuneTheme.text
        }

        Text {
            text: controls.providerName
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: LuneTheme.secondary
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        LuneButton {
            id: formatButton

            objectName: "formatPicker"
            Layout.maximumWidth: 280
            text: controls.model.formatLabels[controls.model.format] + "  ▾"
            enabled: controls.model.canPickFormat
            Accessible.name: Localized.text("文件格式")
            onClicked: formatMenu.popup(formatButton, 0, formatButton.height + 4)

            LuneMenu {
                id: formatMenu

                objectName: "formatMenu"

                // As wide as the longest format's name, which the menu's fixed width cut off.
                readonly property real widestItem: {
                    let widest = 0;
                    for (let index = 0; index < count; ++index) {
                        const item = itemAt(index);
                        if (item)
                            widest = Math.max(widest, item.implicitWidth);
                    }
                    return widest;
                }

                width: Math.max(implicitWidth, widestItem + leftPadding + rightPadding)

                Repeater {
                    model: controls.model.formatLabels

                    LuneMenuItem {
                        id: formatItem

                        required property string modelData
                        required property int index

                        text: formatItem.modelData
                        onTriggered: controls.model.format = formatItem.index
                    }
                }
            }
        }

        Item {
            Layout.fillWidth: true
        }

        BusyIndicator {
            visible: controls.model.parsing
            running: visible
            Accessible.name: Localized.text("正在读取对话文件")
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
        }

        LuneButton {
            objectName: "importButton"
            prominent: true
            text: controls.model.chooseTitle
            enabled: controls.model.canChoose
            onClicked: controls.model.choose()
        }
    }

    Text {
        Layout.fillWidth: true
        text: controls.model.explanation
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: LuneTheme.secondary
    }

    DisclosureGroup {
        Layout.fillWidth: true
        title: Localized.text("格式与读取说明")

        Text {
            Layout.fillWidth: true
            topPadding: 8
            text: controls.model.help
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            lineHeight: 1.25
            font.pixelSize: 12
            color: LuneTheme.secondary
        }
    }
}

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Ferrolune.Design
import Ferrolune.Settings

// The settings search's results; a result opens its page at its row.
Flickable {
    id: body

    required property SettingsWindowModel window

    contentHeight: results.implicitHeight + 40
    // Shown while the body is taller than the sheet; it runs in the body's right margin.
    ScrollBar.vertical: LuneScrollBar {
        objectName: "bodyScrollBar"
    }
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    Column {
        id: results

        x: 20
        y: 20
        width: parent.width - 40
        spacing: 6

        Repeater {
            model: body.window.results

            T.Button {
                id: result

                required property var modelData

                objectName: "result-" + modelData.id
                width: parent ? parent.width : 0
                implicitHeight: implicitContentHeight + 28
                padding: 14
                hoverEnabled: true
                Accessible.name: modelData.title
                onClicked: body.window.chooseResult(modelData.id)

                contentItem: RowLayout {
                    spacing: 8

                    LuneSymbol {
                        Layout.preferredWidth: 15
                        Layout.preferredHeight: 15
                        name: result.modelData.symbol
                        color: LuneTheme.text
                    }

                    Text {
                        Layout.fillWidth: true
                        text: result.modelData.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 13
                        color: LuneTheme.text
                    }

                    Text {
                        text: result.modelData.pageTitle
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: LuneTheme.secondary
                    }

                    LuneSymbol {
                        Layout.preferredWidth: 11
                        Layout.preferredHeight: 11
                        name: "chevron.right"
                        color: LuneTheme.secondary
                    }
                }

                background: Rectangle {
                    radius: 10
                    color: LuneTheme.faded(LuneTheme.raised, result.hovered ? 0.7 : 0.4)
                }
            }
        }

        Text {
            objectName: "noResults"
            visible: body.window.results.length === 0
            padding: 30
            text: Localized.text("没有匹配的设置")
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: LuneTheme.secondary
        }
    }
}

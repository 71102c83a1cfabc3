pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Ferrolune.Design
import Ferrolune.Panel

// The bar under the opened panel: the panel's pages and the way into the full workbench.
Item {
    id: dock

    required property CompactPanelModel panel

    implicitHeight: bar.height + 3

    PanelDockModel {
        id: model

        panel: dock.panel
    }

    Rectangle {
        id: bar

        anchors.horizontalCenter: parent.horizontalCenter
        width: model.barWidth
        height: 42
        radius: 14
        color: Lune.opaque ? LuneTheme.surface : LuneTheme.faded(LuneTheme.surface, LuneAppSettings.glassDepth)
        border.width: 0.6
        border.color: LuneTheme.line

        Row {
            anchors.centerIn: parent
            spacing: 3

            Repeater {
                model: model.buttons

                delegate: AbstractButton {
                    id: pageButton

                    required property panelDockButton modelData
                    readonly property color foreground: modelData.selected ? LuneTheme.text : LuneTheme.secondary

                    objectName: "dock-" + modelData.page
                    width: model.buttonWidth
                    height: 32
                    hoverEnabled: true
                    Accessible.name: modelData.accessibleName
                    Accessible.selected: modelData.selected
                    Accessible.role: Accessible.PageTab
                    onClicked: model.select(modelData.page)

                    background: Rectangle {
                        radius: 9
                        color: pageButton.modelData.selected ? Qt.alpha(LuneTheme.raised, 0.58) : "transparent"
                    }

                    contentItem: Item {
                        Row {
                            anchors.centerIn: parent
                            spacing: 5

                            LuneSymbol {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 13
                                height: 13
                                name: pageButton.modelData.symbol
                                color: pageButton.foreground
                            }
                            // The buttons are as wide as the longest title needs: every title
                            // keeps the same size.
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: pageButton.modelData.title
                                textFormat: Text.PlainText
                                color: pageButton.foreground
                                font.pixelSize: 12
                                font.weight: Font.Medium
                            }
                        }
                    }

                    PlainToolTip {
                        shown: pageButton.hovered
                        openDelay: 600
                        text: pageButton.modelData.title
                    }
                }
            }

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 7
                height: 14
                color: "transparent"

                Rectangle {
                    anchors.centerIn: parent
                    width: 1
                    height: 14
                    color: LuneTheme.line
                }
            }

            PanelIconButton {
                objectName: "dockOpen"
                width: 32
                height: 32
                symbol: "arrow.up.right.square"
                symbolSize: 14
                text: Localized.text("打开完整工作台")
                help: text
                onClicked: model.openWorkbench()
            }
        }
    }
}

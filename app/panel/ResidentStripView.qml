import QtQuick
import QtQuick.Controls
import Ferrolune.Design
import Ferrolune.Panel

// The resident strip: which agents work, left of the camera gap; the count or a recovery
// warning right of it. A click anywhere toggles the panel.
AbstractButton {
    id: strip

    required property CompactPanelModel model
    readonly property ResidentStripModel content: model.strip
    // Half of what is left beside the camera gap, for each group.
    readonly property real groupWidth: Math.max(0, (width - 54 - model.cameraWidth) / 2)

    implicitHeight: content.stripHeight
    hoverEnabled: true
    Accessible.name: content.accessibility
    onClicked: model.toggle()

    PlainToolTip {
        visible: strip.hovered && text.length > 0
        delay: 600
        text: strip.content.toolTip
    }

    background: Item {}

    contentItem: Item {
        Item {
            id: left

            x: 27
            width: strip.groupWidth
            height: parent.height

            // Five marks in a row, or, where that does not fit, a three-column grid.
            Row {
                id: markRow

                visible: strip.content.layout === "marks" && implicitWidth <= left.width
                anchors.verticalCenter: parent.verticalCenter
                spacing: 7

                Row {
                    spacing: 5
                    anchors.verticalCenter: parent.verticalCenter

                    Repeater {
                        model: strip.content.layout === "marks" ? strip.content.marks : []

                        ProviderMark {
                            required property var modelData
                            provider: modelData.provider
                            size: 21
                        }
                    }

                    Text {
                        visible: text.length > 0
                        anchors.verticalCenter: parent.verticalCenter
                        text: strip.content.overflowText
                        textFormat: Text.PlainText
                        color: LuneTheme.text
                        font.pixelSize: 10
                        font.weight: Font.Medium
                    }
                }

                LiveActivityIndicator {
                    anchors.verticalCenter: parent.verticalCenter
                    active: strip.content.indicatorActive
                }
            }

            Row {
                visible: strip.content.layout === "marks" && !markRow.visible
                anchors.verticalCenter: parent.verticalCenter
                spacing: 7

                Grid {
                    columns: 3
                    columnSpacing: 4
                    rowSpacing: 2
                    anchors.verticalCenter: parent.verticalCenter

                    Repeater {
                        model: strip.content.layout === "marks" ? strip.content.marks : []

                        Item {
                            required property var modelData
                            required property int index
                            width: index % 3 === 2 ? 24 : 16
                            height: 16

                            ProviderMark {
                                provider: parent.modelData.provider
                                size: 16
                            }
                        }
                    }

                    Text {
                        visible: text.length > 0
                        width: 24
                        text: strip.content.overflowText
                        textFormat: Text.PlainText
                        color: LuneTheme.text
                        font.pixelSize: 9
                        font.weight: Font.Medium
                    }
                }

                LiveActivityIndicator {
                    anchors.verticalCenter: parent.verticalCenter
                    active: strip.content.indicatorActive
                }
            }

            Column {
                visible: strip.content.layout === "groups"
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                Repeater {
                    model: strip.content.layout === "groups" ? strip.content.marks : []

                    Row {
                        id: groupRow

                        required property var modelData

                        spacing: 5

                        ProviderMark {
                            provider: groupRow.modelData.provider
                            size: 14
                        }
                        Text {
                            width: Math.min(implicitWidth, left.width - 60)
                            text: groupRow.modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: LuneTheme.text
                            font.pixelSize: 10
                            font.weight: Font.DemiBold
                        }
                        LiveActivityIndicator {
                            active: true
                        }
                        Text {
                            text: groupRow.modelData.count
                            color: LuneTheme.text
                            font.pixelSize: 9
                        }
                    }
                }
            }

            Row {
                visible: strip.content.layout === "provider" || strip.content.layout === "brand"
                anchors.verticalCenter: parent.verticalCenter
                spacing: 7

                ProviderMark {
                    visible: strip.content.layout === "provider"
                    anchors.verticalCenter: parent.verticalCenter
                    provider: strip.content.providerID
                    size: 23
                }
                LuneBrandMark {
                    visible: strip.content.layout === "brand"
                    anchors.verticalCenter: parent.verticalCenter
                    size: 23
                }
                LiveActivityIndicator {
                    visible: strip.content.layout === "provider"
                    anchors.verticalCenter: parent.verticalCenter
                    active: strip.content.indicatorActive
                }
                Text {
                    // The brand has no activity indicator beside its mark: only the mark and one gap.
                    width: Math.min(implicitWidth, left.width - (strip.content.layout === "brand" ? 30 : 60))
                    anchors.verticalCenter: parent.verticalCenter
                    text: strip.content.providerName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: LuneTheme.text
                    font.pixelSize: strip.content.layout === "brand" ? 12 : 13
                    font.weight: Font.DemiBold
                }
            }
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 27
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, strip.groupWidth)
            layoutDirection: Qt.RightToLeft
            spacing: 4

            Text {
                width: Math.min(implicitWidth, strip.groupWidth - (warning.visible ? 16 : 0))
                text: strip.content.statusText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: strip.content.needsAttention ? LuneTheme.amber : LuneTheme.text
                font.pixelSize: strip.content.needsAttention ? 10 : 13
                font.weight: Font.Medium
            }
            LuneSymbol {
                id: warning

                visible: strip.content.needsAttention
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                name: "exclamationmark.circle"
                color: LuneTheme.amber
            }
        }
    }
}

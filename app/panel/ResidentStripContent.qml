pragma ComponentBehavior: Bound

import QtQuick
import Ferrolune.Design
import Ferrolune.Panel

// What the resident strip shows: the agents at work left of the camera gap, the count or a
// recovery warning right of it.
Item {
    id: view

    required property ResidentStripModel content
    // Half of what is left beside the camera gap, for each group.
    required property real groupWidth

    Item {
        id: leftSide

        x: 27
        width: view.groupWidth
        height: parent.height

        // Five marks in a row, or, where that does not fit, a three-column grid.
        Row {
            id: markRow

            visible: view.content.layout === "marks" && implicitWidth <= leftSide.width
            anchors.verticalCenter: parent.verticalCenter
            spacing: 7

            Row {
                spacing: 5
                anchors.verticalCenter: parent.verticalCenter

                Repeater {
                    model: view.content.layout === "marks" ? view.content.marks : []

                    ProviderMark {
                        required property residentStripMark modelData
                        provider: modelData.provider
                        size: 21
                    }
                }

                Text {
                    visible: text.length > 0
                    anchors.verticalCenter: parent.verticalCenter
                    text: view.content.overflowText
                    textFormat: Text.PlainText
                    color: LuneTheme.text
                    font.pixelSize: 10
                    font.weight: Font.Medium
                }
            }

            LiveActivityIndicator {
                anchors.verticalCenter: parent.verticalCenter
                active: view.content.indicatorActive
            }
        }

        Row {
            visible: view.content.layout === "marks" && !markRow.visible
            anchors.verticalCenter: parent.verticalCenter
            spacing: 7

            Grid {
                columns: 3
                columnSpacing: 4
                rowSpacing: 2
                anchors.verticalCenter: parent.verticalCenter

                Repeater {
                    model: view.content.layout === "marks" ? view.content.marks : []

                    Item {
                        required property residentStripMark modelData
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
                    text: view.content.overflowText
                    textFormat: Text.PlainText
                    color: LuneTheme.text
                    font.pixelSize: 9
                    font.weight: Font.Medium
                }
            }

            LiveActivityIndicator {
                anchors.verticalCenter: parent.verticalCenter
                active: view.content.indicatorActive
            }
        }

        Column {
            visible: view.content.layout === "groups"
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Repeater {
                model: view.content.layout === "groups" ? view.content.marks : []

                Row {
                    id: groupRow

                    required property residentStripMark modelData

                    spacing: 5

                    ProviderMark {
                        provider: groupRow.modelData.provider
                        size: 14
                    }
                    Text {
                        width: Math.min(implicitWidth, leftSide.width - 60)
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
            visible: view.content.layout === "provider" || view.content.layout === "brand"
            anchors.verticalCenter: parent.verticalCenter
            spacing: 7

            ProviderMark {
                visible: view.content.layout === "provider"
                anchors.verticalCenter: parent.verticalCenter
                provider: view.content.providerID
                size: 23
            }
            LuneBrandMark {
                visible: view.content.layout === "brand"
                anchors.verticalCenter: parent.verticalCenter
                size: 23
            }
            LiveActivityIndicator {
                visible: view.content.layout === "provider"
                anchors.verticalCenter: parent.verticalCenter
                active: view.content.indicatorActive
            }
            Text {
                // The brand has no activity indicator beside its mark: only the mark and one gap.
                width: Math.min(implicitWidth, leftSide.width - (view.content.layout === "brand" ? 30 : 60))
                anchors.verticalCenter: parent.verticalCenter
                text: view.content.providerName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: LuneTheme.text
                font.pixelSize: view.content.layout === "brand" ? 12 : 13
                font.weight: Font.DemiBold
            }
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 27
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, view.groupWidth)
        layoutDirection: Qt.RightToLeft
        spacing: 4

        Text {
            width: Math.min(implicitWidth, view.groupWidth - (warning.visible ? 16 : 0))
            text: view.content.statusText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: view.content.needsAttention ? LuneTheme.amber : LuneTheme.text
            font.pixelSize: view.content.needsAttention ? 10 : 13
            font.weight: Font.Medium
        }
        LuneSymbol {
            id: warning

            visible: view.content.needsAttention
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            name: "exclamationmark.circle"
            color: LuneTheme.amber
        }
    }
}

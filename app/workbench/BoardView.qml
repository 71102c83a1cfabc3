pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Workbench

// The board: four columns by what the sessions do now, and the inspection sheet.
Rectangle {
    id: boardPage

    required property WorkbenchStore store
    property alias board: boardModel

    color: LuneTheme.background

    BoardModel {
        id: boardModel
        store: boardPage.store
    }

    Flickable {
        id: boardFlick

        anchors.fill: parent
        contentWidth: columnsRow.implicitWidth + 48
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        // Only a board that scrolls sideways needs cutting at the page's edge; one that fits
        // leaves each column's list to cut its own cards.
        clip: contentWidth > width + 0.5
        // Shown while the columns run past the page, in the margin below them, as the other
        // pages show theirs: a column cut at the edge reads as more to scroll to.
        ScrollBar.horizontal: LuneScrollBar {
            objectName: "boardScrollBar"
        }

        Row {
            id: columnsRow
            x: 24
            y: 24
            height: parent.height - 48
            spacing: 14

            Repeater {
                model: boardModel.columns

                Rectangle {
                    id: column

                    required property boardColumn modelData

                    objectName: "column-" + modelData.key
                    // The four columns share the page; below 140 each the board scrolls sideways.
                    // 140 keeps all four, with the page's margin, in the smallest window in
                    // English, whose sidebar is wider.
                    width: Math.max(140, (boardFlick.width - 48 - 3 * columnsRow.spacing) / 4)
                    height: columnsRow.height
                    radius: 17
                    // The palette's raised tone alone barely shows on the light background.
                    color: LuneTheme.faded(LuneTheme.secondary, 0.07)

                    ColumnLayout {
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 12

                        RowLayout {
                            Layout.fillWidth: true
                            Layout.leftMargin: 6
                            Layout.rightMargin: 6

                            Text {
                                objectName: "title"
                                Layout.fillWidth: true
                                text: column.modelData.title
                                textFormat: Text.PlainText
                                // A narrow column wraps its title rather than cut it.
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                                color: LuneTheme.text
                            }

                            Text {
                                objectName: "count"
                                text: column.modelData.count
                                font.pixelSize: 13
                                color: LuneTheme.secondary
                            }
                        }

                        LuneListView {
                            id: cardList

                            objectName: "cards"
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            clip: true
                            spacing: 10
                            boundsBehavior: Flickable.StopAtBounds
                            model: column.modelData.cards
                            // Shown while the cards overflow the column, beside them rather than
                            // over them: a card cut at the bottom then reads as more to scroll to.
                            ScrollBar.vertical: LuneScrollBar {
                                objectName: "cardsBar"
                            }
                            readonly property real cardWidth: ScrollBar.vertical.visible
                                                              ? width - ScrollBar.vertical.width - 2 : width

                            Text {
                                y: 35
                                width: parent.width
                                visible: column.modelData.count === 0
                                text: Localized.text("暂无任务")
                                textFormat: Text.PlainText
                                horizontalAlignment: Text.AlignHCenter
                                font.pixelSize: 12
                                color: LuneTheme.secondary
                            }

                            delegate: AbstractButton {
                                id: card

                                required property boardCard modelData

                                objectName: "card-" + modelData.sessionId
                                width: cardList.cardWidth
                                padding: 14
                                hoverEnabled: true
                                Accessible.role: Accessible.Button
                                Accessible.name: modelData.accessibleName
                                onClicked: boardModel.activate(modelData.sessionId)
                                background: Rectangle {
                                    radius: 13
                                    color: LuneTheme.faded(LuneTheme.surface, 0.7)
                                    border.width: 1
                                    border.color: LuneTheme.faded(LuneTheme.secondary, card.hovered ? 0.35 : 0.18)
                                }
                                contentItem: ColumnLayout {
                                    spacing: 13

                                    RowLayout {
                                        spacing: 8

                                        ProviderMark {
                                            provider: card.modelData.providerId
                                            size: 23
                                        }

                                        Text {
                                            Layout.fillWidth: true
                                            text: card.modelData.providerName
                                            textFormat: Text.PlainText
                                            elide: Text.ElideRight
                                            font.pixelSize: 11
                                            color: LuneTheme.secondary
                                        }
                                    }

                                    Text {
                                        objectName: "cardTitle"
                                        Layout.fillWidth: true
                                        text: card.modelData.title
                                        textFormat: Text.PlainText
                                        wrapMode: Text.Wrap
                                        maximumLineCount: 3
                                        elide: Text.ElideRight
                                        font.pixelSize: 13
                                        font.weight: Font.Medium
                                        color: LuneTheme.text
                                    }

                                    Text {
                                        objectName: "marker"
                                        visible: card.modelData.marker.length > 0
                                        text: card.modelData.marker
                                        textFormat: Text.PlainText
                                        font.pixelSize: 10
                                        color: LuneTheme.secondary
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    LuneBoardInspection {
        board: boardModel
    }
}

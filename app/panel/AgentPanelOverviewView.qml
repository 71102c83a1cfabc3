pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Ferrolune.Design
import Ferrolune.Panel

// The provider cards of the preview and the opened panel, three to a line, two lines visible.
ScrollView {
    id: grid

    required property CompactPanelModel model
    readonly property AgentPanelOverviewListModel rows: model.providerGrid

    implicitHeight: rows.gridHeight
    height: rows.gridHeight
    visible: rows.count > 0
    clip: true
    ScrollBar.vertical.policy: rows.count > 6 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
    // The style's bars, named as properties: a child would join the view's content.
    readonly property ScrollBarName verticalBarName: ScrollBarName {
        view: grid
    }
    readonly property ScrollBarName horizontalBarName: ScrollBarName {
        view: grid
        horizontal: true
    }

    GridView {
        id: cards

        // As every list of the application: no cards made ahead of the view (LuneListView).
        cacheBuffer: 0
        topMargin: 4
        bottomMargin: 4
        cellWidth: Math.floor((grid.availableWidth + 8) / 3)
        cellHeight: 74
        interactive: grid.rows.count > 6
        model: grid.rows

        delegate: AbstractButton {
            id: card

            required property string provider
            required property string name
            required property string activityLabel
            required property int activeCount
            required property string quotaText
            required property string toolTip
            required property bool selected

            objectName: "providerCard-" + provider
            width: cards.cellWidth - 8
            height: 66
            hoverEnabled: true
            Accessible.name: toolTip
            onClicked: grid.model.selectProvider(provider)

            PlainToolTip {
                shown: card.hovered
                openDelay: 600
                text: card.toolTip
            }

            background: Rectangle {
                radius: 9
                color: Qt.alpha(LuneTheme.raised, 0.58 * (card.selected ? 1 : 0.5))
                border.width: 0.6
                border.color: card.selected ? LuneTheme.secondary : LuneTheme.line
            }

            contentItem: Item {
                ProviderMark {
                    x: 8
                    y: 10
                    provider: card.provider
                    size: 22
                }

                Column {
                    // Beside the mark: its x, its 22 points and a gap of 8.
                    anchors.left: parent.left
                    anchors.leftMargin: 38
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    y: 8
                    spacing: 4

                    Text {
                        objectName: "cardName"
                        width: parent.width
                        text: card.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: LuneTheme.text
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                    }
                    Text {
                        width: parent.width
                        text: card.activityLabel
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: card.activeCount >= 1 ? LuneTheme.mint : LuneTheme.secondary
                        font.pixelSize: 10
                    }
                    Text {
                        visible: grid.rows.showsQuota
                        width: parent.width
                        text: card.quotaText
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: LuneTheme.secondary
                        font.pixelSize: 10
                    }
                }
            }
        }
    }
}

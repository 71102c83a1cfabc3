pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Usage
import Ferrolune.Workbench

// The usage page: tabs, the Codex line, the account rows, the quota sample chooser, then the
// quota cards or the trend.
LuneScrollView {
    id: root

    required property WorkbenchStore store
    // The view file of the Claude Code quota sample chooser, which the window names and which
    // takes the store; nothing while empty.
    property url quotaSelectionView

    readonly property UsagePageModel model: pageModel

    // The page's margins scroll with it: what lies at its foot is reached by the wheel.
    contentHeight: content.implicitHeight + 56

    UsagePageModel {
        id: pageModel
        store: root.store
    }

    Component.onCompleted: pageModel.shown()

    ColumnLayout {
        id: content

        width: root.contentWidth - 56
        x: 28
        y: 28
        spacing: 26

        RowLayout {
            objectName: "usageHeader"
            Layout.fillWidth: true
            spacing: 16

            Text {
                text: Localized.text("用量")
                textFormat: Text.PlainText
                font.pixelSize: 24
                font.weight: Font.DemiBold
                color: LuneTheme.text
            }
            Item {
                Layout.fillWidth: true
            }
            LuneSegmentedPicker {
                objectName: "usageTabs"
                title: Localized.text("用量视图")
                options: pageModel.pages
                labels: [Localized.text("额度"), Localized.text("趋势")]
                selection: pageModel.page
                onActivated: option => pageModel.page = option
            }
        }

        UsageCodexLine {
            Layout.fillWidth: true
            visible: pageModel.codexLine.visible
            model: pageModel
        }

        // Positioned, not laid out: Qt 6.4's layouts read rows a new list released. Counted, so a
        // list published anew while a row's help is open keeps the row and its help.
        Column {
            id: providerRows

            objectName: "providerRows"
            Layout.fillWidth: true
            visible: pageModel.providers.length > 0
            spacing: 12

            Repeater {
                model: pageModel.providers.length

                UsageProviderRow {
                    required property int index

                    width: providerRows.width
                    connection: pageModel.providers[index]
                    model: pageModel
                }
            }
        }

        LuneViewLoader {
            objectName: "quotaSelection"
            Layout.fillWidth: true
            active: pageModel.quotaSampleVisible && String(root.quotaSelectionView) !== ""
            visible: active
            file: root.quotaSelectionView
            properties: ({ "store": root.store })
        }

        ColumnLayout {
            objectName: "usageEmpty"
            Layout.fillWidth: true
            Layout.minimumHeight: 320
            visible: !pageModel.hasUsage
            spacing: 18

            EmptyState {
                Layout.fillWidth: true
                icon: pageModel.emptyState.icon
                title: pageModel.emptyState.title
                detail: pageModel.emptyState.detail
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 10

                LuneButton {
                    objectName: "emptyConnectCodex"
                    visible: pageModel.emptyState.connectCodexVisible
                    enabled: pageModel.emptyState.connectCodexEnabled
                    prominent: true
                    text: Localized.text("连接 Codex")
                    onClicked: pageModel.pressCodex()
                }
                LuneButton {
                    objectName: "emptyConnectAgents"
                    text: Localized.text("连接 Agent")
                    onClicked: pageModel.connectAgents()
                }
            }
        }

        ColumnLayout {
            objectName: "quotaTab"
            Layout.fillWidth: true
            visible: pageModel.hasUsage && pageModel.page === "quota"
            spacing: 20

            // Positioned, not laid out: Qt 6.4's layouts read rows a new list released.
            Grid {
                id: cardGrid

                Layout.fillWidth: true
                visible: cardRepeater.count > 0
                // From the page's width, never the grid's own: a count that follows the width the
                // grid is being given changes the grid while it arranges its cards.
                columns: Math.max(1, Math.floor((content.width + 20) / 320))
                columnSpacing: 20
                rowSpacing: 20

                Repeater {
                    id: cardRepeater

                    model: UsageCardsModel {
                        id: cards
                        store: root.store
                    }

                    UsageAccountCard {
                        required property int index

                        width: PixelShares.equalWidth(cardGrid.width, cardGrid.columnSpacing, cardGrid.columns,
                                                      index % cardGrid.columns)
                    }
                }
            }
            Timer {
                // The reset texts count down while the cards are shown.
                interval: 60000
                repeat: true
                running: parent.visible
                onTriggered: cards.refreshResetTexts()
            }
            Text {
                Layout.fillWidth: true
                text: Localized.text("各账户独立计算；来源未提供的额度显示为未知。")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: LuneTheme.secondary
            }
        }

        LocalTokenHistoryNotice {
            Layout.fillWidth: true
            visible: pageModel.noticeVisible
            model: pageModel
        }

        // A Column, not a layout, as the rows above.
        Column {
            id: trendTab

            objectName: "trendTab"
            Layout.fillWidth: true
            visible: pageModel.hasUsage && pageModel.page === "trend"

            // A trend made anew each time the tab shows: every provider, lines, no selection.
            Repeater {
                model: trendTab.visible ? 1 : 0

                UsageTrendView {
                    width: trendTab.width
                    store: root.store
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Panel

// The usage page of the opened panel: a card per running agent with quota windows, a line per
// agent without, and what the numbers are.
ColumnLayout {
    id: summary

    required property CompactPanelModel panel

    spacing: 18

    UsageSummaryModel {
        id: usage

        panel: summary.panel
    }

    ColumnLayout {
        objectName: "usageEmpty"
        Layout.fillWidth: true
        Layout.minimumHeight: 120
        visible: usage.empty
        spacing: 9

        LuneSymbol {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            name: "chart.bar"
            color: LuneTheme.text
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: usage.emptyTitle
            textFormat: Text.PlainText
            color: LuneTheme.text
            font.pixelSize: 15
            font.weight: Font.Medium
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: Localized.text("任务运行时显示图标、状态和额度；已保存的内容仍在工作台。")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: LuneTheme.secondary
            font.pixelSize: 12
        }
        PanelActionButton {
            objectName: "connectAgents"
            Layout.alignment: Qt.AlignHCenter
            visible: usage.offersConnect
            text: Localized.text("连接 Agent")
            onClicked: usage.connectAgents()
        }
    }

    // Positioned, not laid out: Qt 6.4's layouts read rows a new list released.
    Column {
        id: cardRows

        Layout.fillWidth: true
        Layout.leftMargin: 9
        Layout.rightMargin: 9
        visible: cardRepeater.count > 0
        spacing: summary.spacing

        Repeater {
            id: cardRepeater

            model: usage.cards

            delegate: RowLayout {
                id: card

                required property usageSummaryCardRow modelData

                objectName: "usageCard-" + modelData.provider
                width: cardRows.width
                spacing: 18

                RowLayout {
                    Layout.preferredWidth: 118
                    Layout.maximumWidth: 118
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 3
                    spacing: 7

                    ProviderMark {
                        provider: card.modelData.provider
                        size: 23
                    }
                    Text {
                        Layout.fillWidth: true
                        text: card.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: LuneTheme.text
                        font.pixelSize: 12
                    }
                }

                Column {
                    id: windowRows

                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    spacing: 12

                    Repeater {
                        model: card.modelData.windows

                        delegate: ColumnLayout {
                            id: block

                            required property usageSummaryWindowRow modelData

                            width: windowRows.width
                            spacing: 6

                            // Positioned by bindings, not by a nested layout: Qt 6.4's layouts do not
                            // arrange a row again when only its texts change in place (a language
                            // switch), which left a window's name cut at its width before.
                            Item {
                                Layout.fillWidth: true
                                implicitHeight: Math.max(names.implicitHeight, resetText.implicitHeight)

                                Row {
                                    id: names

                                    spacing: 6

                                    Text {
                                        objectName: "windowLabel"
                                        width: Math.min(implicitWidth, block.width * 0.45)
                                        text: block.modelData.label
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                        color: LuneTheme.secondary
                                        font.pixelSize: 11
                                    }
                                    Text {
                                        text: block.modelData.valueText
                                        textFormat: Text.PlainText
                                        color: LuneTheme.text
                                        font.pixelSize: 11
                                    }
                                }
                                Text {
                                    id: resetText

                                    anchors.right: parent.right
                                    visible: block.modelData.hasReset
                                    text: reset.text
                                    textFormat: Text.PlainText
                                    color: LuneTheme.muted
                                    font.pixelSize: 11

                                    CompactQuotaResetLabel {
                                        id: reset

                                        date: block.modelData.resetsAt
                                        countdown: usage.countdown
                                        // The settings' interface lives in the store library, which has no QML
                                        // module, so qmllint cannot know its type.
                                        settings: summary.panel.settings // qmllint disable type
                                    }
                                }
                            }

                            Rectangle {
                                objectName: "usageTrack"
                                Layout.fillWidth: true
                                Layout.preferredHeight: 4
                                radius: 2
                                color: LuneTheme.line

                                Rectangle {
                                    objectName: "usageFill"
                                    visible: block.modelData.hasFill
                                    width: parent.width * block.modelData.fill
                                    height: parent.height
                                    radius: 2
                                    color: block.modelData.color
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Column {
        id: lineRows

        Layout.fillWidth: true
        Layout.leftMargin: 9
        Layout.rightMargin: 9
        visible: lineRepeater.count > 0
        spacing: summary.spacing

        Repeater {
            id: lineRepeater

            model: usage.lines

            delegate: RowLayout {
                id: line

                required property usageSummaryLineRow modelData

                width: lineRows.width
                spacing: 8

                ProviderMark {
                    provider: line.modelData.provider
                    size: 23
                }
                Text {
                    text: line.modelData.name
                    textFormat: Text.PlainText
                    color: LuneTheme.text
                    font.pixelSize: 12
                }
                Item { Layout.fillWidth: true }
                Text {
                    Layout.maximumWidth: summary.width * 0.6
                    text: line.modelData.quotaText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: LuneTheme.secondary
                    font.pixelSize: 12
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 9
        Layout.rightMargin: 9

        Text {
            objectName: "usageCaption"
            Layout.fillWidth: true
            text: usage.caption
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: LuneTheme.muted
            font.pixelSize: 11
        }
        PanelActionButton {
            objectName: "viewTrends"
            symbol: "chart.xyaxis.line"
            text: Localized.text("查看趋势")
            onClicked: usage.viewTrends()
        }
    }
}

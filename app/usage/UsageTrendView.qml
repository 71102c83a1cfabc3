pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Usage
import Ferrolune.Workbench

// The trend tab: provider and style, the Codex scan notices, today's and the seven days'
// tokens, the chart with its hover card, and the notes below.
ColumnLayout {
    id: view

    required property WorkbenchStore store
    readonly property UsageTrendModel trend: trendModel

    spacing: 20

    UsageTrendModel {
        id: trendModel
        store: view.store
    }

    Surface {
        Layout.fillWidth: true

        ColumnLayout {
            id: card

            width: parent.width
            spacing: 24

            RowLayout {
                Layout.fillWidth: true
                spacing: 10

                UsageProviderPicker {
                    objectName: "providerPicker"
                    Accessible.name: Localized.text("用量来源")
                    options: trendModel.providerOptions
                    selection: trendModel.providerID
                    onChosen: value => trendModel.providerID = value
                }
                Item {
                    Layout.fillWidth: true
                }
                Text {
                    visible: trendModel.hasPoints
                    text: Localized.text("近 7 天")
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: LuneTheme.secondary
                }
                LuneSegmentedPicker {
                    objectName: "styleTabs"
                    visible: trendModel.hasPoints
                    Layout.preferredWidth: 124
                    title: Localized.text("图表样式")
                    options: trendModel.styles
                    labels: [Localized.text("折线"), Localized.text("柱状")]
                    selection: trendModel.style
                    onActivated: option => trendModel.style = option
                }
            }

            // Positioned, not laid out: Qt 6.4's layouts read rows a new list released.
            Column {
                id: noticeRows

                Layout.fillWidth: true
                visible: noticeRepeater.count > 0
                spacing: card.spacing

                Repeater {
                    id: noticeRepeater

                    model: trendModel.notices

                    ColumnLayout {
                        id: notice

                        required property usageTrendNotice modelData

                        objectName: "historyNotice"
                        width: noticeRows.width
                        spacing: 6

                        Text {
                            text: notice.modelData.title
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            font.weight: Font.Medium
                            color: notice.modelData.color
                        }
                        Text {
                            objectName: "historyProgress"
                            Layout.fillWidth: true
                            visible: text !== ""
                            text: notice.modelData.progress
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: 12
                            color: notice.modelData.color
                        }
                        Text {
                            Layout.fillWidth: true
                            visible: text !== ""
                            text: notice.modelData.cache
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: 12
                            color: notice.modelData.color
                        }
                    }
                }
            }

            RowLayout {
                objectName: "figures"
                Layout.fillWidth: true
                visible: trendModel.hasPoints
                spacing: 30

                // Metrics in a Row, as the notices are in a Column.
                Row {
                    Layout.alignment: Qt.AlignTop
                    visible: metricRepeater.count > 0
                    spacing: 30

                    Repeater {
                        id: metricRepeater

                        model: trendModel.figures.metrics

                        ColumnLayout {
                            id: metric

                            required property usageTrendMetric modelData

                            spacing: 5

                            Text {
                                text: metric.modelData.title
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                color: LuneTheme.secondary
                            }
                            Text {
                                objectName: metric.modelData.name
                                text: metric.modelData.value
                                textFormat: Text.PlainText
                                font.pixelSize: 28
                                font.weight: Font.Medium
                                color: LuneTheme.text
                            }
                        }
                    }
                }
                Item {
                    Layout.fillWidth: true
                }
                Row {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 6
                    spacing: 15

                    Repeater {
                        model: trendModel.figures.legend

                        Row {
                            id: legendItem

                            required property usageTrendEntry modelData

                            spacing: 5

                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 6
                                height: 6
                                radius: 3
                                color: legendItem.modelData.color
                            }
                            Text {
                                text: legendItem.modelData.name
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                color: LuneTheme.secondary
                            }
                        }
                    }
                }
            }

            UsageTrendChart {
                Layout.fillWidth: true
                Layout.preferredHeight: 245
                visible: trendModel.hasPoints
                trend: trendModel
            }

            ColumnLayout {
                objectName: "trendEmpty"
                Layout.fillWidth: true
                Layout.minimumHeight: 180
                visible: !trendModel.hasPoints
                spacing: 12

                LuneSymbol {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 24
                    Layout.preferredHeight: 24
                    name: "chart.xyaxis.line"
                    color: LuneTheme.secondary
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.fillWidth: true
                    text: Localized.text("当前连接尚未提供每日 Token 记录")
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    color: LuneTheme.secondary
                }
                Text {
                    Layout.fillWidth: true
                    text: Localized.text("账户额度与每日 Token 历史是不同数据；这里没有图表，不代表 Agent 连接失败。")
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: LuneTheme.secondary
                }
            }

            RowLayout {
                Layout.fillWidth: true
                visible: trendModel.hasPoints
                spacing: 5

                LuneSymbol {
                    Layout.preferredWidth: 12
                    Layout.preferredHeight: 12
                    name: "cursorarrow"
                    color: LuneTheme.secondary
                }
                Text {
                    text: Localized.text("悬停查看每日用量")
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: LuneTheme.secondary
                }
                Item {
                    Layout.fillWidth: true
                }
                Text {
                    text: "Token"
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: LuneTheme.secondary
                }
            }
        }
    }

    Text {
        Layout.fillWidth: true
        Layout.leftMargin: 2
        Layout.rightMargin: 2
        text: Localized.text("Token 是对话用量，不能直接换算成订阅余额。")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: LuneTheme.secondary
    }
    Text {
        objectName: "secondNote"
        Layout.fillWidth: true
        visible: trendModel.secondNoteVisible
        text: Localized.text("按本机时区统计输入（含缓存）与输出 Token，缓存不重复相加。仅含本机现存记录，可能包含在此机使用过的不同 Codex 账号；不包含其他设备或未落到本机的云端记录。")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: LuneTheme.secondary
    }
}

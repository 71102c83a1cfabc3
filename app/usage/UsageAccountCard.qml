pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Usage

// One account's quota card: its windows, when it was read, today's tokens and whether the
// source is still connected.
Rectangle {
    id: card

    required property string provider
    required property string name
    required property string accountLabel
    required property var windows
    required property string noWindowsText
    required property string readText
    required property string readToolTip
    required property string tokenText
    required property string tokenToolTip
    required property string disconnectedText

    objectName: "card-" + provider
    implicitHeight: column.implicitHeight + 44
    radius: 14
    color: LuneTheme.surface
    border.width: 0.7
    border.color: LuneTheme.line

    ColumnLayout {
        id: column

        x: 22
        y: 22
        width: card.width - 44
        spacing: 24

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            ProviderMark {
                provider: card.provider
                size: 36
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 5

                Text {
                    text: card.name
                    textFormat: Text.PlainText
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    color: LuneTheme.text
                }
                Text {
                    objectName: "accountLabel"
                    Layout.fillWidth: true
                    text: card.accountLabel
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: LuneTheme.secondary
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 24

            // Positioned, not laid out: Qt 6.4's layouts read rows a new list released.
            Column {
                id: windowRows

                Layout.fillWidth: true
                visible: windowRepeater.count > 0
                spacing: 24

                Repeater {
                    id: windowRepeater

                    model: card.windows

                    UsageQuotaRow {
                        required property usageQuotaWindowRow modelData

                        width: windowRows.width
                        quota: modelData
                    }
                }
            }
            Text {
                Layout.fillWidth: true
                Layout.minimumHeight: 120
                visible: card.windows.length === 0
                text: card.noWindowsText
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 14
                color: LuneTheme.secondary
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 0.5
            color: LuneTheme.line
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6

            LuneSymbol {
                Layout.preferredWidth: 12
                Layout.preferredHeight: 12
                name: "clock"
                color: LuneTheme.secondary
            }
            Text {
                objectName: "readText"
                text: card.readText
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: LuneTheme.secondary

                HoverHandler {
                    id: readHover
                }
                PlainToolTip {
                    shown: readHover.hovered
                    text: card.readToolTip
                }
            }
            Item {
                Layout.fillWidth: true
            }
            Text {
                objectName: "tokenText"
                visible: text !== ""
                text: card.tokenText
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: LuneTheme.secondary

                HoverHandler {
                    id: tokenHover
                }
                PlainToolTip {
                    shown: tokenHover.hovered
                    text: card.tokenToolTip
                }
            }
        }

        RowLayout {
            visible: card.disconnectedText !== ""
            spacing: 6

            LuneSymbol {
                Layout.preferredWidth: 12
                Layout.preferredHeight: 12
                name: "clock.arrow.circlepath"
                color: LuneTheme.secondary
            }
            Text {
                objectName: "disconnected"
                text: card.disconnectedText
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: LuneTheme.secondary
            }
        }
    }
}

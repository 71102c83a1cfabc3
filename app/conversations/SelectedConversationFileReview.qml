pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Conversations

// The sheet that asks the user to confirm a previewed file before anything is saved.
Item {
    id: sheet

    required property SelectedConversationFileModel model
    readonly property var review: model.review

    implicitWidth: 520
    implicitHeight: column.implicitHeight + 56

    Keys.onReturnPressed: if (sheet.review.confirmEnabled) sheet.model.confirm()
    Keys.onEnterPressed: if (sheet.review.confirmEnabled) sheet.model.confirm()

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: 28
        spacing: 14

        Text {
            Layout.fillWidth: true
            text: sheet.review.title ?? ""
            color: LuneTheme.text
            font.pixelSize: 20
            font.weight: Font.DemiBold
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        TextEdit {
            Layout.fillWidth: true
            text: sheet.review.filename ?? ""
            readOnly: true
            selectByMouse: true
            color: LuneTheme.secondary
            font.pixelSize: 13
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
        }

        NestedScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(330, details.implicitHeight)
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                id: details

                width: parent.width
                spacing: 10

                Text {
                    Layout.fillWidth: true
                    text: sheet.review.countLine ?? ""
                    color: LuneTheme.text
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    textFormat: Text.PlainText
                }
                // Positioned, not laid out: Qt 6.4's layouts read rows a new list released.
                Column {
                    id: sessionCards

                    Layout.fillWidth: true
                    visible: cardRepeater.count > 0
                    spacing: details.spacing

                    Repeater {
                        id: cardRepeater

                        model: sheet.review.sessions ?? []

                        delegate: Rectangle {
                            id: card

                            required property var modelData

                            width: sessionCards.width
                            implicitHeight: cardColumn.implicitHeight + 24
                            radius: 12
                            color: LuneTheme.surface

                            ColumnLayout {
                                id: cardColumn

                                anchors.fill: parent
                                anchors.margins: 12
                                spacing: 6

                                Text {
                                    Layout.fillWidth: true
                                    text: card.modelData.title
                                    color: LuneTheme.text
                                    font.pixelSize: 13
                                    font.weight: Font.Medium
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: card.modelData.excerpt
                                    color: LuneTheme.secondary
                                    font.pixelSize: 12
                                    lineHeightMode: Text.FixedHeight
                                    lineHeight: font.pixelSize + 6
                                    maximumLineCount: 5
                                    elide: Text.ElideRight
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                }
                            }
                        }
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: sheet.review.note ?? ""
                    color: LuneTheme.secondary
                    font.pixelSize: 12
                    lineHeightMode: Text.FixedHeight
                    lineHeight: font.pixelSize + 6
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }
                Text {
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: sheet.review.reconfirmationNote ?? ""
                    color: LuneTheme.amber
                    font.pixelSize: 12
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }
            }
        }

        Text {
            Layout.fillWidth: true
            visible: (sheet.review.previewError ?? "") !== ""
            text: sheet.review.previewError ?? ""
            color: LuneTheme.amber
            font.pixelSize: 12
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Item { Layout.fillWidth: true }
            LuneButton {
                text: Localized.text("取消")
                onClicked: sheet.model.cancelReading()
            }
            LuneButton {
                text: sheet.review.confirmLabel ?? ""
                prominent: true
                enabled: sheet.review.confirmEnabled ?? false
                onClicked: sheet.model.confirm()
            }
        }
    }
}

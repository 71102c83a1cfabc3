pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Workbench

// One session's conversation in a window of its own: header, read and error lines, a search
// over the messages read so far and a jump to the newest.
Rectangle {
    id: reader

    required property WorkbenchStore store
    required property string sessionId
    readonly property alias model: readerModel

    color: LuneTheme.surface

    ConversationReaderModel {
        id: readerModel
        store: reader.store
        sessionId: reader.sessionId
    }

    EmptyState {
        objectName: "unavailable"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: !readerModel.available
        icon: "bubble.left"
        title: Localized.text("此对话当前不可用")
        detail: Localized.text("切换回对应来源后重新打开。")
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: readerModel.available

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 18
            spacing: 12

            ProviderMark {
                provider: readerModel.provider
                size: 28
            }
            Text {
                text: readerModel.providerName
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.weight: Font.Medium
                color: LuneTheme.text
            }
            Item { Layout.fillWidth: true }
            LuneButton {
                objectName: "readButton"
                visible: readerModel.showsReadButton
                text: readerModel.readTitle
                enabled: readerModel.readEnabled
                onClicked: readerModel.readLatest()
            }
            // A disabled button takes no hover: its holder shows why.
            Item {
                implicitWidth: returnButton.implicitWidth
                implicitHeight: returnButton.implicitHeight

                HoverHandler { id: returnHover }
                PlainToolTip {
                    objectName: "returnTip"
                    shown: returnHover.hovered && readerModel.returnDetail.length > 0
                    text: readerModel.returnDetail
                }
                LuneButton {
                    id: returnButton

                    objectName: "returnButton"
                    anchors.fill: parent
                    text: Localized.text("返回来源")
                    enabled: readerModel.returnEnabled
                    onClicked: readerModel.returnToSource()
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: LuneTheme.line
        }

        RowLayout {
            objectName: "readLine"
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            visible: readerModel.readLine.length > 0

            Text {
                text: readerModel.readLine
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: LuneTheme.secondary
            }
            Item { Layout.fillWidth: true }
            Text {
                visible: readerModel.partialHistory
                text: Localized.text("部分历史 · 更早内容请返回来源")
                font.pixelSize: 11
                color: LuneTheme.secondary
            }
        }

        Text {
            objectName: "errorLine"
            Layout.fillWidth: true
            Layout.margins: 12
            visible: readerModel.errorText.length > 0
            text: readerModel.errorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: LuneTheme.amber
        }

        EmptyState {
            objectName: "noMessages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !readerModel.hasMessages
            icon: "text.bubble"
            title: Localized.text("尚未读取正文")
            detail: readerModel.emptyDetail
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            visible: readerModel.hasMessages

            LuneTextField {
                objectName: "queryField"
                Layout.fillWidth: true
                placeholderText: Localized.text("搜索已读取的内容")
                text: readerModel.query
                onTextEdited: readerModel.query = text
            }
            LuneButton {
                objectName: "latestButton"
                text: Localized.text("回到最新")
                onClicked: messages.positionViewAtEnd()
            }
        }

        EmptyState {
            objectName: "noMatches"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: readerModel.noMatchText.length > 0
            icon: "text.bubble"
            title: readerModel.noMatchText
        }

        LuneListView {
            id: messages

            objectName: "messages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: readerModel.hasMessages && readerModel.noMatchText.length === 0
            clip: true
            spacing: 18
            topMargin: 18
            bottomMargin: 18
            model: readerModel
            ScrollBar.vertical: LuneScrollBar {}

            delegate: Rectangle {
                id: card

                required property string speaker
                required property string text
                required property bool collapsed

                x: 18
                width: ListView.view.width - 36
                implicitHeight: cardColumn.implicitHeight + 32
                radius: 14
                color: LuneTheme.faded(LuneTheme.raised, 0.4)

                ColumnLayout {
                    id: cardColumn

                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 8

                    Text {
                        text: card.speaker
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: LuneTheme.secondary
                    }
                    TextEdit {
                        objectName: "messageText"
                        Layout.fillWidth: true
                        text: card.text
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        font.pixelSize: 14
                        color: LuneTheme.text
                    }
                    Text {
                        visible: card.collapsed
                        text: Localized.text("已按显示上限折叠，完整内容仍保留")
                        font.pixelSize: 11
                        color: LuneTheme.secondary
                    }
                }
            }
        }
    }
}

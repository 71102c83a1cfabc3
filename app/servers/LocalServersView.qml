pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Servers

// The local services page: listeners found on this computer, with open, copy and stop.
LuneScrollView {
    id: root

    required property LocalServersPage page

    // The page's margins scroll with it.
    contentHeight: services.implicitHeight + 48

    Component.onCompleted: root.page.shown()
    Component.onDestruction: root.page.hidden()

    ColumnLayout {
        id: services

        width: root.contentWidth - 48
        x: 24
        y: 24
        spacing: 18

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            LuneSymbol {
                visible: valid
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                name: "network"
                color: LuneTheme.text
            }
            Text {
                text: Localized.text("本地服务")
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: LuneTheme.text
                textFormat: Text.PlainText
            }
            Item { Layout.fillWidth: true }
            BusyIndicator {
                visible: root.page.loading
                running: visible
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
            }
            LuneButton {
                text: Localized.text("刷新")
                enabled: !root.page.loading
                onClicked: root.page.refresh()
            }
        }

        Text {
            Layout.fillWidth: true
            text: Localized.text("发现本机监听端口，服务是否可用以打开结果为准。")
            font.pixelSize: 12
            color: LuneTheme.secondary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }

        LuneTextField {
            Layout.preferredWidth: Math.min(340, root.availableWidth - 48)
            placeholderText: Localized.text("搜索端口或进程")
            text: root.page.query
            onTextEdited: root.page.query = text
        }

        // Positioned, not laid out: Qt 6.4's layouts read rows a new list released.
        Column {
            id: serviceRows

            Layout.fillWidth: true
            visible: serviceRepeater.count > 0
            spacing: services.spacing

            Repeater {
                id: serviceRepeater

                model: root.page

                delegate: Rectangle {
                    id: row

                    required property int index
                    required property string title
                    required property string detail
                    required property bool canStop
                    required property string stopToolTip
                    required property string refusal

                    width: serviceRows.width
                    implicitHeight: rowLayout.implicitHeight + 32
                    radius: 13
                    color: Qt.alpha(LuneTheme.raised, 0.35)
                    // The raised fill alone vanishes on light backgrounds.
                    border.width: 0.7
                    border.color: Qt.alpha(LuneTheme.line, 0.6)

                    RowLayout {
                        id: rowLayout

                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 14

                        LuneSymbol {
                            visible: valid
                            Layout.preferredWidth: 24
                            Layout.preferredHeight: 24
                            name: "server.rack"
                            color: LuneTheme.blue
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 6

                            Text {
                                Layout.fillWidth: true
                                text: row.title
                                font.pixelSize: 14
                                font.weight: Font.Medium
                                color: LuneTheme.text
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                            }
                            Text {
                                Layout.fillWidth: true
                                text: row.detail
                                font.family: "monospace"
                                font.pixelSize: 11
                                color: LuneTheme.secondary
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                            }
                            OpenRefusalNote {
                                Layout.fillWidth: true
                                text: row.refusal
                            }
                        }
                        LuneButton {
                            text: Localized.text("打开")
                            onClicked: root.page.open(row.index)
                        }
                        LuneButton {
                            text: Localized.text("复制地址")
                            onClicked: root.page.copyAddress(row.index)
                        }
                        LuneButton {
                            id: stopButton

                            text: Localized.text("停止…")
                            enabled: row.canStop
                            onClicked: root.page.askStop(row.index)

                            HoverHandler { id: stopHover }
                            PlainToolTip {
                                shown: stopHover.hovered
                                text: row.stopToolTip
                            }
                        }
                    }
                }
            }
        }

        EmptyState {
            visible: root.page.emptyVisible
            Layout.fillWidth: true
            icon: "network"
            title: Localized.text("暂未发现本地服务")
            detail: Localized.text("启动服务后点击刷新")
        }

        Text {
            visible: root.page.statusText.length > 0
            Layout.fillWidth: true
            text: root.page.statusText
            font.pixelSize: 12
            color: LuneTheme.secondary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }

        Text {
            visible: root.page.errorText.length > 0
            Layout.fillWidth: true
            text: root.page.errorText
            font.pixelSize: 12
            color: LuneTheme.amber
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }

    LuneDialog {
        objectName: "stopConfirmation"
        parent: Overlay.overlay
        width: Math.min(420, root.width - 48)
        shown: root.page.confirmationVisible
        title: Localized.text("停止这个进程？")
        onDismissed: root.page.cancelStop()

        contentItem: Text {
            text: Localized.text("会向所选进程发送终止请求，它监听的全部端口都会受影响。Ferrolune 会再次核对进程身份。")
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: LuneTheme.secondary
            textFormat: Text.PlainText
        }
        footer: Item {
            implicitHeight: buttons.implicitHeight + 24
            implicitWidth: buttons.implicitWidth + 48

            // The buttons keep the sheet's margin from its border.
            RowLayout {
                id: buttons

                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.leftMargin: 24
                anchors.rightMargin: 24
                spacing: 8

                Item { Layout.fillWidth: true }
                LuneButton {
                    text: Localized.text("取消")
                    onClicked: root.page.cancelStop()
                }
                LuneButton {
                    objectName: "confirmStop"
                    text: Localized.text("请求停止")
                    prominent: true
                    onClicked: root.page.confirmStop()
                }
            }
        }
    }
}

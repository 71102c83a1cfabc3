pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Workbench

// The quick routes page: the agents' places under the home folder, opened or copied.
Rectangle {
    id: page

    required property WorkbenchStore store
    property alias routes: routes

    color: LuneTheme.background

    QuickRoutesModel {
        id: routes
        store: page.store
    }

    LuneScrollView {
        id: scroll
        anchors.fill: parent

        ColumnLayout {
            width: scroll.contentWidth
            spacing: 20

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 24
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                Text {
                    text: Localized.text("快捷目录")
                    font.pixelSize: 22
                    font.weight: Font.DemiBold
                    color: LuneTheme.text
                }
                Item { Layout.fillWidth: true }
                LuneButton {
                    objectName: "checkAgain"
                    text: Localized.text("重新检查")
                    onClicked: routes.checkAgain()
                }
            }
            LuneTextField {
                objectName: "routeSearch"
                Layout.leftMargin: 24
                Layout.fillWidth: true
                Layout.maximumWidth: 340
                placeholderText: Localized.text("搜索来源或目录")
                text: routes.query
                onTextEdited: routes.query = text
            }
            // Positioned, not laid out: Qt 6.4's layouts read rows a new list released.
            Column {
                id: routeRows

                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                visible: routeRepeater.count > 0
                spacing: 8

                Repeater {
                    id: routeRepeater

                    model: routes
                    delegate: Rectangle {
                        id: route
                        objectName: "route"
                        required property string relativePath
                        required property string providerId
                        required property string title
                        required property string pathText
                        required property bool exists
                        required property string refusal

                        width: routeRows.width
                        implicitHeight: content.implicitHeight + 28
                        radius: 12
                        color: Qt.alpha(LuneTheme.raised, 0.3)

                        RowLayout {
                            id: content
                            anchors.fill: parent
                            anchors.margins: 14
                            spacing: 12
                            ProviderMark {
                                provider: route.providerId
                                size: 30
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 5
                                Text {
                                    Layout.fillWidth: true
                                    text: route.title
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.weight: Font.Medium
                                    font.pixelSize: 13
                                    color: LuneTheme.text
                                }
                                TextEdit {
                                    text: route.pathText
                                    textFormat: TextEdit.PlainText
                                    readOnly: true
                                    selectByMouse: true
                                    font.pixelSize: 11
                                    font.family: "monospace"
                                    color: LuneTheme.secondary
                                }
                                OpenRefusalNote {
                                    Layout.fillWidth: true
                                    text: route.refusal
                                }
                            }
                            Text {
                                visible: !route.exists
                                text: Localized.text("尚不存在")
                                font.pixelSize: 12
                                color: LuneTheme.secondary
                            }
                            LuneButton {
                                objectName: "openRoute"
                                text: Localized.text("打开")
                                enabled: route.exists
                                onClicked: routes.open(route.relativePath)
                            }
                            LuneButton {
                                id: copyButton
                                text: Localized.text("复制路径")
                                font.pixelSize: 12
                                PlainToolTip {
                                    shown: copyButton.hovered
                                    text: Localized.text("复制路径")
                                }
                                onClicked: routes.copy(route.relativePath)
                            }
                        }
                    }
                }
            }
            Text {
                Layout.leftMargin: 24
                Layout.bottomMargin: 24
                text: routes.checkedText
                font.pixelSize: 12
                color: LuneTheme.secondary
            }
        }
    }
}

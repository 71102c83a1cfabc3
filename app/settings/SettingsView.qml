pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Ferrolune.Design
import Ferrolune.Settings
import Ferrolune.Workbench

// The settings window: the pages in a sidebar with a search over every setting, the page or
// the results beside it, Done, Quit and the reset confirmation. Every edit is saved at once.
Rectangle {
    id: view

    required property WorkbenchStore store
    // What the shell hands in: the connections page, the key-recording control, the system
    // notification block, the connected screens ({id, label}) and the hot key.
    property LuneViewContent connectionsView: null
    property LuneViewContent shortcutRecorder: null
    property LuneViewContent notificationSettings: null
    property var screens: []
    property SettingsShortcutRegistrar shortcutRegistrar: null
    readonly property alias settingsWindow: windowModel

    // The sheet should close ("完成", Escape, Quit).
    signal dismissRequested()

    implicitWidth: 850
    implicitHeight: 660
    color: LuneTheme.background
    focus: true
    Keys.onEscapePressed: view.dismissRequested()

    LoginItemModel {
        id: loginItem
    }

    SettingsWindowModel {
        id: windowModel

        shortcutRegistrar: view.shortcutRegistrar
        onDismissRequested: view.dismissRequested()
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            objectName: "sidebar"
            // 202 with its padding.
            Layout.preferredWidth: 170
            Layout.minimumWidth: 170
            Layout.maximumWidth: 170
            Layout.fillHeight: true
            Layout.margins: 16
            spacing: 12

            Text {
                Layout.topMargin: 12
                text: Localized.text("设置")
                textFormat: Text.PlainText
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: LuneTheme.text
            }

            SettingsSearchField {
                objectName: "searchField"
                Layout.fillWidth: true
                placeholderText: Localized.text("搜索设置")
                Accessible.name: Localized.text("搜索全部设置")
                text: windowModel.query
                onTextEdited: windowModel.query = text
            }

            Flickable {
                id: pageScroll

                objectName: "pageScroll"
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentHeight: pageList.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                // In a short window the list runs under Quit: the bar says there is more.
                ScrollBar.vertical: LuneScrollBar {
                    id: pageBar

                    objectName: "pageScrollBar"
                }

                // The entry the list cuts fades out, rather than a sliver of it showing under the
                // last whole one.
                Rectangle {
                    objectName: "pageListFade"
                    parent: pageScroll
                    anchors.bottom: parent.bottom
                    width: pageList.width
                    height: 18
                    visible: pageBar.room > 0 && !pageScroll.atYEnd
                    gradient: Gradient {
                        GradientStop { position: 0; color: LuneTheme.faded(view.color, 0) }
                        GradientStop { position: 1; color: view.color }
                    }
                }

                Column {
                    id: pageList

                    width: pageScroll.width - pageBar.room
                    spacing: 3

                    Repeater {
                        model: windowModel.sidebar

                        Column {
                            id: entry

                            required property var modelData

                            width: parent ? parent.width : 0
                            spacing: 3
                            // An entry the list's foot cuts shows nothing of itself until it is
                            // scrolled whole into view: under the fade the top of its label
                            // still showed as a stray line.
                            opacity: y + height - pageScroll.contentY <= pageScroll.height + 0.5 ? 1 : 0

                            Text {
                                visible: entry.modelData.section !== ""
                                leftPadding: 10
                                topPadding: 12
                                text: entry.modelData.section
                                textFormat: Text.PlainText
                                font.pixelSize: 11
                                font.weight: Font.Medium
                                color: LuneTheme.secondary
                            }

                            T.Button {
                                id: pageButton

                                objectName: "page-" + entry.modelData.page
                                width: entry.width
                                implicitHeight: implicitContentHeight + 16
                                leftPadding: 10
                                rightPadding: 10
                                hoverEnabled: true
                                Accessible.name: entry.modelData.title
                                onClicked: windowModel.choosePage(entry.modelData.page)

                                contentItem: Row {
                                    spacing: 8

                                    LuneSymbol {
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: 15
                                        height: 15
                                        name: entry.modelData.symbol
                                        color: LuneTheme.text
                                    }

                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: entry.modelData.title
                                        textFormat: Text.PlainText
                                        font.pixelSize: 13
                                        color: LuneTheme.text
                                    }
                                }

                                background: Rectangle {
                                    radius: 8
                                    color: entry.modelData.lit ? LuneTheme.faded(LuneTheme.blue, 0.13)
                                         : pageButton.hovered ? LuneTheme.faded(LuneTheme.raised, 0.4) : "transparent"
                                }
                            }
                        }
                    }
                }
            }

            T.Button {
                id: quitButton

                objectName: "quitButton"
                Layout.bottomMargin: 8
                // A template sizes nothing by itself: without these the button is 0 high and
                // its label hangs below its place, over the sheet's bottom edge.
                implicitWidth: implicitContentWidth + leftPadding + rightPadding
                implicitHeight: implicitContentHeight + topPadding + bottomPadding
                hoverEnabled: true
                text: Localized.text("退出 Ferrolune")
                onClicked: windowModel.quit()

                contentItem: Text {
                    text: quitButton.text
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: quitButton.hovered ? LuneTheme.text : LuneTheme.secondary
                }
                background: Item {}
            }
        }

        Rectangle {
            objectName: "contentPanel"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 8
            radius: 18
            color: LuneTheme.faded(LuneTheme.surface, 0.55)

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                RowLayout {
                    Layout.fillWidth: true
                    Layout.margins: 20

                    Text {
                        objectName: "heading"
                        Layout.fillWidth: true
                        text: windowModel.heading
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: LuneTheme.text
                    }

                    LuneButton {
                        objectName: "doneButton"
                        text: Localized.text("完成")
                        onClicked: view.dismissRequested()
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: LuneTheme.faded(LuneTheme.line, 0.4)
                }

                // The search results, the agents page or the chosen page, each given what it needs.
                Loader {
                    id: body

                    readonly property string kind: windowModel.bodyKind

                    function show() {
                        if (body.kind === "search") {
                            setSource(Qt.resolvedUrl("SettingsSearchBody.qml"), { "window": windowModel })
                        } else if (body.kind === "agents") {
                            setSource(Qt.resolvedUrl("SettingsAgentsBody.qml"), {
                                "content": Qt.binding(() => view.connectionsView)
                            })
                        } else {
                            setSource(Qt.resolvedUrl("SettingsPageBody.qml"), {
                                "window": windowModel,
                                "login": loginItem,
                                "store": Qt.binding(() => view.store),
                                "screens": Qt.binding(() => view.screens),
                                "recorder": Qt.binding(() => view.shortcutRecorder),
                                "systemBlock": Qt.binding(() => view.notificationSettings)
                            })
                        }
                    }

                    objectName: "body"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    onKindChanged: show()
                    Component.onCompleted: show()
                }

                Text {
                    objectName: "errorLine"
                    Layout.fillWidth: true
                    Layout.margins: 12
                    visible: LuneAppSettings.error !== ""
                    text: LuneAppSettings.error
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: LuneTheme.amber
                }
            }
        }
    }

    ResetConfirmation {
        anchors.fill: parent
        visible: windowModel.resetConfirmation
        onRestore: windowModel.reset()
        onCancel: windowModel.resetConfirmation = false
    }
}

import QtQuick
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
    property Component connectionsView: null
    property Component shortcutRecorder: null
    property Component notificationSettings: null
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
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentHeight: pageList.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                Column {
                    id: pageList

                    width: parent.width
                    spacing: 3

                    // Not bound: this file's components are shown by its loaders; qmllint cannot see the
                    // ids of this file in their scope.
                    Repeater {
                        model: windowModel.sidebar

                        Column {
                            id: entry

                            required property var modelData

                            width: pageList.width // qmllint disable unqualified
                            spacing: 3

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
                                onClicked: windowModel.choosePage(entry.modelData.page) // qmllint disable unqualified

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

                Loader {
                    id: body

                    objectName: "body"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    sourceComponent: windowModel.bodyKind === "search" ? searchBody
                                   : windowModel.bodyKind === "agents" ? agentsBody : pageBody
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

    // Not bound, as the sidebar's delegates above.
    Component {
        id: searchBody

        Flickable {
            contentHeight: results.implicitHeight + 40
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: results

                x: 20
                y: 20
                width: parent.width - 40
                spacing: 6

                Repeater {
                    model: windowModel.results // qmllint disable unqualified

                    T.Button {
                        id: result

                        required property var modelData

                        objectName: "result-" + modelData.id
                        width: results.width // qmllint disable unqualified
                        implicitHeight: implicitContentHeight + 28
                        padding: 14
                        hoverEnabled: true
                        Accessible.name: modelData.title
                        onClicked: windowModel.chooseResult(modelData.id) // qmllint disable unqualified

                        contentItem: RowLayout {
                            spacing: 8

                            LuneSymbol {
                                Layout.preferredWidth: 15
                                Layout.preferredHeight: 15
                                name: result.modelData.symbol
                                color: LuneTheme.text
                            }

                            Text {
                                Layout.fillWidth: true
                                text: result.modelData.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: 13
                                color: LuneTheme.text
                            }

                            Text {
                                text: result.modelData.pageTitle
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                color: LuneTheme.secondary
                            }

                            LuneSymbol {
                                Layout.preferredWidth: 11
                                Layout.preferredHeight: 11
                                name: "chevron.right"
                                color: LuneTheme.secondary
                            }
                        }

                        background: Rectangle {
                            radius: 10
                            color: LuneTheme.faded(LuneTheme.raised, result.hovered ? 0.7 : 0.4)
                        }
                    }
                }

                Text {
                    objectName: "noResults"
                    visible: windowModel.results.length === 0 // qmllint disable unqualified
                    padding: 30
                    text: Localized.text("没有匹配的设置") // qmllint disable unqualified
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: LuneTheme.secondary
                }
            }
        }
    }

    Component {
        id: agentsBody

        Item {
            Loader {
                anchors.fill: parent
                anchors.margins: 20
                sourceComponent: view.connectionsView // qmllint disable unqualified
            }
        }
    }

    Component {
        id: pageBody

        Flickable {
            id: scroller

            objectName: "pageScroller"
            contentHeight: pageLoader.height + 44
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            // The row the search chose, centred when it can be.
            function showTarget() {
                if (windowModel.target === "" || !pageLoader.item) // qmllint disable unqualified
                    return
                const row = scroller.findRow(pageLoader.item, windowModel.target)
                if (!row)
                    return
                const at = row.mapToItem(scroller.contentItem, 0, 0)
                const wanted = at.y + row.height / 2 - scroller.height / 2
                scroller.contentY = Math.max(0, Math.min(wanted, scroller.contentHeight - scroller.height))
            }

            function findRow(item, id) {
                if (item["rowId"] === id)
                    return item
                for (let index = 0; index < item.children.length; ++index) {
                    const found = scroller.findRow(item.children[index], id)
                    if (found)
                        return found
                }
                return null
            }

            readonly property string wanted: windowModel.target // qmllint disable unqualified

            // Qt's types declare Qt.callLater a plain value; it is a method (as below).
            onWantedChanged: Qt.callLater(scroller.showTarget) // qmllint disable type

            Loader {
                id: pageLoader

                x: 22
                y: 22
                width: scroller.width - 44
                sourceComponent: {
                    switch (windowModel.page) { // qmllint disable unqualified
                    case "shortcuts": return shortcutsPage
                    case "advanced": return advancedPage
                    case "style": return stylePage
                    case "notch": return notchPage
                    case "displays": return displaysPage
                    case "usage": return usagePage
                    case "notifications": return notificationsPage
                    case "doctor": return doctorPage
                    case "about": return aboutPage
                    }
                    return optionsPage
                }
                onLoaded: Qt.callLater(scroller.showTarget) // qmllint disable type
            }
        }
    }

    // The pages: not bound either, as the sidebar's delegates above.
    Component {
        id: optionsPage

        OptionsPage {
            window: windowModel // qmllint disable unqualified
            login: loginItem // qmllint disable unqualified
        }
    }

    Component {
        id: shortcutsPage

        ShortcutsPage {
            window: windowModel // qmllint disable unqualified
            recorder: view.shortcutRecorder // qmllint disable unqualified
        }
    }

    Component {
        id: advancedPage

        AdvancedPage { window: windowModel } // qmllint disable unqualified
    }

    Component {
        id: stylePage

        StylePage { window: windowModel } // qmllint disable unqualified
    }

    Component {
        id: notchPage

        NotchPage { window: windowModel } // qmllint disable unqualified
    }

    Component {
        id: displaysPage

        DisplaysPage {
            window: windowModel // qmllint disable unqualified
            screens: view.screens // qmllint disable unqualified
        }
    }

    Component {
        id: usagePage

        UsagePage { window: windowModel } // qmllint disable unqualified
    }

    Component {
        id: notificationsPage

        NotificationsPage {
            window: windowModel // qmllint disable unqualified
            store: view.store // qmllint disable unqualified
            systemBlock: view.notificationSettings // qmllint disable unqualified
        }
    }

    Component {
        id: doctorPage

        DoctorPage {
            window: windowModel // qmllint disable unqualified
            store: view.store // qmllint disable unqualified
        }
    }

    Component {
        id: aboutPage

        AboutPage {
            window: windowModel // qmllint disable unqualified
            store: view.store // qmllint disable unqualified
        }
    }

    ResetConfirmation {
        anchors.fill: parent
        visible: windowModel.resetConfirmation
        onRestore: windowModel.reset()
        onCancel: windowModel.resetConfirmation = false
    }
}

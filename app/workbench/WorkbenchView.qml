pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Workbench

// The workbench window's content: notices, the sidebar beside one page, the footer, the toast
// over them and the settings sheet.
Rectangle {
    id: view

    // The footer's entries by name: a map, whose keys qmllint cannot know.
    readonly property var footer: workbench.footer
    required property WorkbenchStore store
    property alias model: workbench
    // What the window around the page area gives the pages it hosts, by name (see the routing
    // table): "host" for the shell's pages, and the services of the pages backed by one of
    // their own.
    property var inputs: ({})
    // The one item of the window that stays usable over the settings sheet: the header's menu
    // button, so the menu (its Edit entries act on the sheet's fields) is reached there too.
    property Item reachableOverSheet: null
    // The inputs of the page area: the window's, with the store and this view's model.
    readonly property var pageInputs: Object.assign({ "store": view.store, "model": workbench }, view.inputs)

    implicitWidth: 1060
    implicitHeight: 730
    color: LuneTheme.background

    WorkbenchModel {
        id: workbench
        store: view.store
    }

    readonly property bool settingsWanted: workbench.showSettings
    onSettingsWantedChanged: settingsWanted ? settingsSheet.open() : settingsSheet.close()
    Component.onCompleted: if (settingsWanted) settingsSheet.open()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        AppUpdateReminderView {
            objectName: "updateNotice"
            Layout.fillWidth: true
        }

        WorkbenchBanners {
            Layout.fillWidth: true
            model: workbench
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            LuneSidebarMaterial {
                objectName: "sidebar"
                Layout.preferredWidth: workbench.sidebarWidth
                Layout.fillHeight: true

                // No right margin of its own: each entry keeps it, so the features' bar runs in
                // it, beside the entries, and every entry keeps the same width.
                ColumnLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.topMargin: 12
                    anchors.bottomMargin: 12
                    spacing: 5

                    WorkbenchSidebarButton {
                        objectName: "connectEntry"
                        area: "connections"
                        selection: workbench.sidebarSelection
                        text: Localized.text("连接 Agent")
                        symbol: "plus.circle.fill"
                        weight: Font.DemiBold
                        onClicked: workbench.showConnections()
                    }

                    Rectangle {
                        Layout.fillWidth: true
                        Layout.topMargin: 6
                        Layout.bottomMargin: 6
                        Layout.rightMargin: 12
                        implicitHeight: 1
                        color: LuneTheme.line
                    }

                    // The features scroll when the window is too short for all of them, with a
                    // bar beside them; the entries above and below, "接着做" included, stay in view.
                    LuneScrollView {
                        id: features

                        objectName: "sidebarFeatures"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        // No taller than its entries: the room left goes above the last two.
                        Layout.maximumHeight: implicitHeight
                        contentWidth: availableWidth
                        clip: true

                        // A Column, not a layout: Qt 6.4's layouts read the entries a new list
                        // released.
                        Column {
                            id: featureEntries

                            width: features.contentWidth
                            spacing: 5

                            Repeater {
                                model: workbench.sidebar

                                WorkbenchSidebarButton {
                                    required property string feature
                                    required property string title
                                    // Named apart from the button's own `symbol`, which a
                                    // required property of that name would hide.
                                    required property string symbolName

                                    objectName: "feature-" + feature
                                    // The sidebar's margin, as the entries below keep it.
                                    width: featureEntries.width - Layout.rightMargin
                                    area: feature
                                    selection: workbench.sidebarSelection
                                    text: title
                                    symbol: symbolName
                                    pixelSize: 12
                                    weight: Font.Medium
                                    onClicked: workbench.chooseFeature(feature)
                                }
                            }
                        }
                    }

                    Rectangle {
                        Layout.fillWidth: true
                        Layout.topMargin: 6
                        Layout.bottomMargin: 6
                        Layout.rightMargin: 12
                        implicitHeight: 1
                        color: LuneTheme.line
                    }

                    WorkbenchSidebarButton {
                        objectName: "pickUpLaterEntry"
                        area: "continuity"
                        selection: workbench.sidebarSelection
                        text: Localized.text("接着做")
                        symbol: "bookmark"
                        onClicked: workbench.showContinuity()
                    }

                    Item {
                        Layout.fillHeight: true
                    }

                    WorkbenchSidebarButton {
                        objectName: "guideEntry"
                        area: "gettingStarted"
                        selection: workbench.sidebarSelection
                        text: Localized.text("使用引导")
                        symbol: "questionmark.circle"
                        onClicked: workbench.showGuide()
                    }

                    WorkbenchSidebarButton {
                        objectName: "settingsEntry"
                        text: Localized.text("设置")
                        symbol: "gearshape"
                        onClicked: workbench.openSettings()
                    }
                }
            }

            PageLoader {
                id: pageArea
                objectName: "pageArea"
                Layout.fillWidth: true
                Layout.fillHeight: true
                page: workbench.page
                inputs: view.pageInputs
                placeholderTitle: workbench.pageTitle
            }
        }

        Rectangle {
            id: footerBar

            objectName: "footer"
            Layout.fillWidth: true
            implicitHeight: 32
            color: LuneTheme.background

            Rectangle {
                anchors.top: parent.top
                width: parent.width
                height: 0.5
                color: LuneTheme.faded(LuneTheme.line, 0.6)
            }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                spacing: 8

                LuneSymbol {
                    Layout.preferredWidth: 12
                    Layout.preferredHeight: 12
                    name: view.footer.icon ?? ""
                    color: LuneTheme.secondary
                }

                Text {
                    objectName: "footerSource"
                    text: view.footer.source ?? ""
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: LuneTheme.secondary
                }

                Text {
                    text: "·"
                    font.pixelSize: 11
                    color: LuneTheme.muted
                }

                Text {
                    objectName: "footerDetail"
                    text: view.footer.detail ?? ""
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: LuneTheme.secondary
                }

                Text {
                    visible: (view.footer.codexStatus ?? "") !== ""
                    text: "·"
                    font.pixelSize: 11
                    color: LuneTheme.muted
                }

                Text {
                    objectName: "footerCodexStatus"
                    visible: text !== ""
                    text: view.footer.codexStatus ?? ""
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font.pixelSize: 11
                    color: LuneTheme.secondary
                }

                Item {
                    Layout.fillWidth: true
                }

                AbstractButton {
                    id: reminder
                    objectName: "reminderButton"
                    readonly property color foreground: view.footer.reminder === "error" ? LuneTheme.amber : LuneTheme.secondary
                    visible: (view.footer.reminder ?? "") !== ""
                    // Hidden, it is no control a screen reader should list.
                    Accessible.ignored: !visible
                    text: view.footer.reminderText ?? ""
                    hoverEnabled: true
                    PlainToolTip {
                        shown: reminder.hovered
                        text: view.footer.reminderTooltip ?? ""
                    }
                    onClicked: workbench.openReminder()
                    contentItem: RowLayout {
                        spacing: 5

                        LuneSymbol {
                            Layout.preferredWidth: 12
                            Layout.preferredHeight: 12
                            name: view.footer.reminderIcon ?? ""
                            color: reminder.foreground
                        }

                        Text {
                            text: reminder.text
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            color: reminder.foreground
                        }
                    }
                    background: Item {}
                }
            }
        }
    }

    // Over everything, and without a mouse handler: clicks reach what lies beneath. On the
    // footer's middle, never over a page: the detail's bottom buttons ("跟进状态", "查看关联对话"
    // after a save) are the page's next step and stay in sight for its 3 s.
    Rectangle {
        objectName: "toast"
        visible: workbench.toast !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 3
        width: toastRow.implicitWidth + 28
        height: 26
        radius: height / 2
        // Opaque, so the text reads over the footer's own.
        color: LuneTheme.background
        border.width: 1
        border.color: LuneTheme.faded(LuneTheme.secondary, 0.3)
        Accessible.role: Accessible.AlertMessage
        Accessible.name: workbench.toast

        Row {
            id: toastRow
            anchors.centerIn: parent
            spacing: 8

            LuneSymbol {
                width: 14
                height: 14
                anchors.verticalCenter: parent.verticalCenter
                name: "info.circle"
                color: LuneTheme.text
            }

            Text {
                text: workbench.toast
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.Medium
                color: LuneTheme.text
            }
        }
    }

    Popup {
        id: settingsSheet
        objectName: "settingsSheet"
        parent: Overlay.overlay
        // Modal but for one item: a modal pop-up would take the menu button's clicks too.
        modal: false
        dim: true
        // 850 × 660, or less in a smaller window, centred above the footer at least 20 from it:
        // centred on the whole window it left a sliver of the page between it and the footer.
        width: Math.min(parent.width - 40, 850)
        height: Math.min(parent.height - footerBar.height - 40, 660)
        x: (parent.width - width) / 2
        y: (parent.height - footerBar.height - height) / 2
        padding: 0
        closePolicy: Popup.CloseOnEscape
        focus: true
        onOpened: workbench.settingsSheetShown()
        // Every close runs the dismissal steps, a programmatic one too.
        onClosed: workbench.settingsSheetDismissed()

        PopupName {
            popup: settingsSheet
            title: Localized.text("设置")
        }
        background: Rectangle {
            radius: 14
            color: LuneTheme.surface
            border.color: LuneTheme.line
        }

        // Takes every click, scroll and hover beside the sheet, except over reachableOverSheet.
        Overlay.modeless: Rectangle {
            objectName: "settingsSheetShade"
            color: Qt.rgba(0, 0, 0, 0.35)

            MouseArea {
                id: shade

                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.AllButtons
                onWheel: wheel => wheel.accepted = true
                containmentMask: QtObject {
                    function contains(point: point): bool {
                        const open = view.reachableOverSheet;
                        if (!open || !open.visible)
                            return true;
                        const inside = open.mapFromItem(shade, point.x, point.y);
                        return !open.contains(inside);
                    }
                }
            }
        }

        contentItem: PageLoader {
            page: workbench.settingsPage
            inputs: view.pageInputs
            placeholderTitle: Localized.text("设置")
            placeholderColor: "transparent"
        }
    }
}

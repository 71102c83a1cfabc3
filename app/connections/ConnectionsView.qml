import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Workbench

// The connections page: the catalog's agents found on this computer with their source cards,
// the connection check, the workspace's data mode and the imported sessions, and the details
// sheet of one agent's connection.
Item {
    id: view

    required property WorkbenchStore store
    // Inside the getting-started guide: the page ends after the grid.
    property bool onboarding: false
    // The workbench shows the page under its title; the settings window and the guide do not.
    property bool titled: false
    // Views of other services, given by the window that hosts the page; left out without them.
    // The dsh connection form object (its status line and details title on the dsh card).
    property var harnessForm: null
    property Component harnessView: null
    property Component openCodeView: null
    property Component conversationFileView: null

    implicitWidth: 760
    implicitHeight: 600

    ConnectionsPageModel {
        id: page

        store: view.store
    }

    Component.onCompleted: page.scan()
    Component.onDestruction: page.leave()

    ScrollView {
        id: scroll

        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            id: content

            width: scroll.availableWidth
            spacing: 18

            Item {
                implicitHeight: 4
            }

            Text {
                Layout.fillWidth: true
                visible: view.titled
                text: page.page.title
                textFormat: Text.PlainText
                font.pixelSize: 25
                font.weight: Font.DemiBold
                color: LuneTheme.text
            }

            Rectangle {
                objectName: "headerCard"
                Layout.fillWidth: true
                implicitHeight: header.implicitHeight + 28
                radius: 12
                color: LuneTheme.faded(LuneTheme.raised, 0.3)

                ColumnLayout {
                    id: header

                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: 10

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8

                        LuneSymbol {
                            Layout.preferredWidth: 16
                            Layout.preferredHeight: 16
                            name: "desktopcomputer"
                            color: LuneTheme.text
                        }

                        Text {
                            Layout.fillWidth: true
                            text: page.page.connectHere
                            textFormat: Text.PlainText
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            color: LuneTheme.text
                        }

                        BusyIndicator {
                            visible: page.page.scanning
                            running: visible
                            Layout.preferredWidth: 18
                            Layout.preferredHeight: 18
                        }

                        LuneButton {
                            objectName: "scanButton"
                            text: page.page.scanTitle
                            enabled: !page.page.scanning
                            onClicked: page.scan()
                        }
                    }

                    Text {
                        objectName: "detectedText"
                        Layout.fillWidth: true
                        text: page.page.detected
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                        color: LuneTheme.secondary
                    }

                    RowLayout {
                        Layout.fillWidth: true

                        LuneCheckBox {
                            objectName: "detectedOnly"
                            text: page.page.detectedOnlyTitle
                            checked: page.detectedOnly
                            onToggled: page.detectedOnly = checked
                        }

                        Item {
                            Layout.fillWidth: true
                        }

                        LuneButton {
                            objectName: "copyCheck"
                            text: page.page.copyTitle
                            onClicked: page.copyCheck()
                        }
                    }

                    Text {
                        Layout.fillWidth: true
                        text: page.page.privacy
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 11
                        color: LuneTheme.secondary
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10

                LuneTextField {
                    objectName: "searchField"
                    Layout.fillWidth: true
                    placeholderText: page.page.searchPlaceholder
                    Accessible.name: page.page.searchAccessible
                    text: page.searchText
                    onTextEdited: page.searchText = text
                }

                LuneSegmentedPicker {
                    objectName: "regionPicker"
                    Layout.preferredWidth: 190
                    title: page.page.regionTitle
                    options: [0, 1, 2]
                    labels: page.page.regions
                    selection: page.region
                    onActivated: option => page.region = option
                }
            }

            GridLayout {
                objectName: "sourceGrid"
                Layout.fillWidth: true
                columns: page.columns(width)
                columnSpacing: 12
                rowSpacing: 12

                Repeater {
                    model: page.sources

                    SourceCard {
                        required property var modelData

                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 245
                        model: modelData
                        page: page
                        store: view.store
                        harnessForm: view.harnessForm
                    }
                }
            }

            ColumnLayout {
                objectName: "emptyState"
                Layout.fillWidth: true
                Layout.margins: 18
                visible: page.sources.length === 0
                spacing: 12

                Text {
                    text: page.page.emptyTitle
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    color: LuneTheme.text
                }

                Text {
                    Layout.fillWidth: true
                    text: page.page.emptyDetail
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: LuneTheme.secondary
                }

                LuneButton {
                    visible: page.detectedOnly
                    text: page.page.showAllTitle
                    onClicked: page.showAll()
                }
            }

            ColumnLayout {
                objectName: "lowerHalf"
                Layout.fillWidth: true
                visible: !view.onboarding
                spacing: 18

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: LuneTheme.faded(LuneTheme.line, 0.4)
                }

                RowLayout {
                    Layout.fillWidth: true

                    Text {
                        Layout.fillWidth: true
                        text: page.page.dataModeTitle
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: LuneTheme.text
                    }

                    LuneSegmentedPicker {
                        objectName: "dataModePicker"
                        Layout.preferredWidth: 190
                        title: page.page.dataModeTitle
                        options: [0, 1]
                        labels: page.page.dataModes
                        selection: page.page.dataMode
                        // The picker shows the store's mode again, also after a refused switch.
                        onActivated: option => {
                            page.setDataMode(option);
                            selection = Qt.binding(() => page.page.dataMode);
                        }
                    }
                }

                Text {
                    objectName: "dataModeError"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: page.page.dataModeError
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: LuneTheme.amber
                }

                DisclosureGroup {
                    Layout.fillWidth: true
                    title: page.page.importTitle

                    ColumnLayout {
                        width: parent ? parent.width : 0
                        spacing: 14

                        Text {
                            text: page.page.importedCount
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: LuneTheme.secondary
                        }

                        Loader {
                            Layout.fillWidth: true
                            active: view.conversationFileView !== null
                            sourceComponent: view.conversationFileView
                        }

                        Text {
                            Layout.fillWidth: true
                            visible: text !== ""
                            text: page.page.importStorageError
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: 12
                            color: LuneTheme.amber
                        }
                    }
                }
            }

            Item {
                implicitHeight: 4
            }
        }
    }

    LuneDialog {
        id: details

        objectName: "connectionDetails"
        width: 560
        height: 510
        visible: page.showingDetails
        onClosed: page.showingDetails = false
        padding: 24

        contentItem: ColumnLayout {
            spacing: 16

            RowLayout {
                Layout.fillWidth: true

                Text {
                    Layout.fillWidth: true
                    text: page.page.detailsTitle
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: LuneTheme.text
                }

                LuneButton {
                    objectName: "detailsDone"
                    text: page.page.doneTitle
                    onClicked: page.showingDetails = false
                }
            }

            ScrollView {
                id: detailScroll

                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth
                clip: true

                ConnectionCard {
                    width: detailScroll.availableWidth
                    visible: page.selectedProvider !== ""
                    model: page.card
                    page: page
                    store: view.store
                    harnessView: view.harnessView
                    openCodeView: view.openCodeView
                }
            }
        }
    }
}

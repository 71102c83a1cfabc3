pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Connections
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
    property LuneViewContent harnessView: null
    property LuneViewContent openCodeView: null
    property LuneViewContent conversationFileView: null

    implicitWidth: 760
    implicitHeight: 600

    ConnectionsPageModel {
        id: pageModel

        store: view.store
    }

    // A confirmed import closes the sheet or window that presents the page.
    signal dismissRequested

    // The page's texts and the selected card, as plain objects.
    readonly property var texts: pageModel.page
    readonly property var card: pageModel.card
    readonly property var importReview: importModel.review

    ConversationImportModel {
        id: importModel

        store: view.store
        page: pageModel
        onDismissRequested: view.dismissRequested()
    }

    Component.onCompleted: pageModel.scan()
    Component.onDestruction: importModel.leave()

    LuneScrollView {
        id: scroll

        anchors.fill: parent
        // The content keeps the bar's room itself, drawn or not (below).
        contentWidth: availableWidth
        barName: "pageScrollBar"
        clip: true

        ColumnLayout {
            id: content

            // Clear of the bar, which would otherwise lie over the cards' right edges. The bar's
            // room is always kept: a width that followed the bar would change the height, which
            // decides the bar.
            width: scroll.availableWidth - 14
            spacing: 18

            Item {
                implicitHeight: 4
            }

            Text {
                Layout.fillWidth: true
                visible: view.titled
                text: view.texts.title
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
                            text: view.texts.connectHere
                            textFormat: Text.PlainText
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            color: LuneTheme.text
                        }

                        BusyIndicator {
                            visible: view.texts.scanning
                            running: visible
                            // Its own size, not only the layout's: shown mid-scan it kept the
                            // style's 40 px and stood out of the row.
                            implicitWidth: 18
                            implicitHeight: 18
                        }

                        LuneButton {
                            objectName: "scanButton"
                            text: view.texts.scanTitle
                            enabled: !view.texts.scanning
                            onClicked: pageModel.scan()
                        }
                    }

                    Text {
                        objectName: "detectedText"
                        Layout.fillWidth: true
                        text: view.texts.detected
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                        color: LuneTheme.secondary
                    }

                    RowLayout {
                        Layout.fillWidth: true

                        LuneCheckBox {
                            objectName: "detectedOnly"
                            text: view.texts.detectedOnlyTitle
                            checked: pageModel.detectedOnly
                            onToggled: pageModel.detectedOnly = checked
                        }

                        Item {
                            Layout.fillWidth: true
                        }

                        LuneButton {
                            objectName: "copyCheck"
                            text: view.texts.copyTitle
                            onClicked: pageModel.copyCheck()
                        }
                    }

                    Text {
                        Layout.fillWidth: true
                        text: view.texts.privacy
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
                    placeholderText: view.texts.searchPlaceholder
                    Accessible.name: view.texts.searchAccessible
                    text: pageModel.searchText
                    onTextEdited: pageModel.searchText = text
                }

                LuneSegmentedPicker {
                    objectName: "regionPicker"
                    title: view.texts.regionTitle
                    options: [0, 1, 2]
                    labels: view.texts.regions
                    selection: pageModel.region
                    onActivated: option => pageModel.region = option
                }
            }

            // Positioned, not laid out: Qt 6.4's layouts read rows a new list released.
            Grid {
                id: sourceGrid

                objectName: "sourceGrid"
                Layout.fillWidth: true
                // An empty grid left the rest of the page unlaid out.
                visible: pageModel.sources.length > 0
                // From the column's width, which its own layout pass does not change: the grid's own width
                // changed its rows inside that pass, and the column polished again in a loop. Fewer
                // cards than that share the row between them.
                columns: Math.min(pageModel.columns(content.width), Math.max(1, pageModel.sources.length))
                columnSpacing: 12
                rowSpacing: 12

                Repeater {
                    model: pageModel.sources

                    SourceCard {
                        required property var modelData
                        required property int index
                        readonly property int gridRow: Math.floor(index / sourceGrid.columns)

                        width: PixelShares.equalWidth(sourceGrid.width, sourceGrid.columnSpacing, sourceGrid.columns,
                                                      index % sourceGrid.columns)
                        // As tall as the tallest card of its row.
                        height: Math.max(...Array.from(sourceGrid.children)
                                                 .filter(card => card.gridRow === gridRow)
                                                 .map(card => card.implicitHeight))
                        model: modelData
                        page: pageModel
                        store: view.store
                        harnessForm: view.harnessForm
                    }
                }
            }

            ColumnLayout {
                objectName: "emptyState"
                Layout.fillWidth: true
                Layout.margins: 18
                visible: pageModel.sources.length === 0
                spacing: 12

                Text {
                    text: view.texts.emptyTitle
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    color: LuneTheme.text
                }

                Text {
                    Layout.fillWidth: true
                    text: view.texts.emptyDetail
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: LuneTheme.secondary
                }

                LuneButton {
                    visible: pageModel.detectedOnly
                    text: view.texts.showAllTitle
                    onClicked: pageModel.showAll()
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
                        text: view.texts.dataModeTitle
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: LuneTheme.text
                    }

                    LuneSegmentedPicker {
                        objectName: "dataModePicker"
                        title: view.texts.dataModeTitle
                        options: [0, 1]
                        labels: view.texts.dataModes
                        selection: view.texts.dataMode
                        // The picker shows the store's mode again, also after a refused switch.
                        onActivated: option => {
                            pageModel.setDataMode(option);
                            selection = Qt.binding(() => view.texts.dataMode);
                        }
                    }
                }

                Text {
                    objectName: "dataModeError"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: view.texts.dataModeError
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: LuneTheme.amber
                }

                DisclosureGroup {
                    Layout.fillWidth: true
                    title: view.texts.importTitle

                    // Laid out by the group's column; a width of its own fought it in a loop.
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 14

                        Text {
                            text: view.texts.importedCount
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: LuneTheme.secondary
                        }

                        LuneViewLoader {
                            Layout.fillWidth: true
                            active: view.conversationFileView !== null
                            content: view.conversationFileView
                        }

                        ImportControls {
                            Layout.fillWidth: true
                            model: importModel
                            providerName: view.card.name !== undefined ? view.card.name : ""
                        }

                        Text {
                            Layout.fillWidth: true
                            visible: text !== ""
                            text: view.texts.importStorageError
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
        announcedTitle: view.texts.detailsTitle
        width: 560
        height: 510
        shown: pageModel.showingDetails
        // Qt 6.4's overlay drops wheel events meant for a modal sheet stacked over another modal
        // one; the hook preview blocks the page itself while it is up.
        modal: !pageModel.showingHookPreview
        onDismissed: pageModel.showingDetails = false
        padding: 24

        contentItem: ColumnLayout {
            spacing: 16

            RowLayout {
                Layout.fillWidth: true

                Text {
                    Layout.fillWidth: true
                    text: view.texts.detailsTitle
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: LuneTheme.text
                }

                LuneButton {
                    objectName: "detailsDone"
                    text: view.texts.doneTitle
                    onClicked: pageModel.showingDetails = false
                }
            }

            Flickable {
                // Whether the card's end was in view when the user last pressed on the card or
                // scrolled it; never set by the card loading.
                property bool endShown: false
                // Each opening starts at the card's top, whichever agent it shows.
                readonly property bool sheetShown: details.visible

                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                // Attached to the Flickable itself, the bar lies along its right edge.
                ScrollBar.vertical: LuneScrollBar {
                    objectName: "detailsScrollBar"
                }
                // The bar's room is always kept: a width that followed the bar would change the
                // card's height, which decides the bar.
                contentWidth: width - 14
                contentHeight: contentItem.childrenRect.height
                boundsBehavior: Flickable.StopAtBounds
                onMovementEnded: endShown = atYEnd
                // What an action adds at the card's foot (the backup folder's button after
                // enabling hooks) comes into view instead of below the fold.
                onContentHeightChanged: if (endShown) contentY = Math.max(0, contentHeight - height)
                onSheetShownChanged: {
                    endShown = false
                    contentY = 0
                }

                // The scroll content is as wide as contentWidth; an id here would defeat the
                // dialog's deferred contentItem.
                LuneViewLoader {
                    width: parent ? parent.width : 0
                    active: pageModel.selectedProvider !== ""
                    file: Qt.resolvedUrl("ConnectionCard.qml")
                    properties: ({
                        "model": view.card,
                        "page": pageModel,
                        "store": view.store,
                        "harnessView": view.harnessView,
                        "openCodeView": view.openCodeView
                    })

                    // Over the card, so that it sees the presses its controls take: a press is
                    // how an action starts, and one made with the end in view keeps the end in
                    // view as the action's result grows the card.
                    Item {
                        anchors.fill: parent
                        z: 1

                        PointHandler {
                            onActiveChanged: if (active) {
                                let flick = parent
                                while (!(flick instanceof Flickable))
                                    flick = flick.parent
                                flick.endShown = flick.atYEnd
                            }
                        }
                    }
                }
            }
        }
    }

    LuneDialog {
        objectName: "importReview"
        announcedTitle: Localized.text("确认导入对话")
        width: 520
        shown: view.importReview.shown
        onDismissed: importModel.cancelReview()

        contentItem: ImportReview {
            model: importModel
        }
    }

    LuneDialog {
        objectName: "importFailure"
        width: 420
        title: Localized.text("无法导入对话")
        shown: importModel.failure !== ""
        onDismissed: importModel.dismissFailure()

        contentItem: ColumnLayout {
            spacing: 16

            Text {
                Layout.fillWidth: true
                text: importModel.failure
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: LuneTheme.text
            }

            LuneButton {
                Layout.alignment: Qt.AlignRight
                prominent: true
                text: Localized.text("好")
                onClicked: importModel.dismissFailure()
            }
        }
    }
}

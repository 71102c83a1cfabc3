pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Hooks

// The change preview of one agent's card: the file that will change, Ferrolune's own entries, the
// limits of collection, the plan's warnings and the backup consent. Up exactly while the card's
// plan is pending; the user dismisses it only through cancel, and not while the controller works.
Popup {
    id: sheet

    required property OfficialHookCardModel card
    // The plan's texts and flags, as the model words them.
    readonly property var plan: card.plan

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 640
    height: 620
    modal: true
    visible: sheet.card.showingPreview
    // Closing follows the plan; a user's dismissal goes through cancel, so a plan dropped by a
    // failed apply never cancels anything and its error stays.
    closePolicy: Popup.NoAutoClose
    padding: 24

    background: LuneSurface {}

    PopupName {
        popup: sheet
        title: sheet.plan.heading ?? ""
    }

    // Shown whenever there is more to read, not only while scrolling, in the theme's colours.
    component BoxScrollBar: LuneScrollBar {
        id: bar

        contentItem: Rectangle {
            implicitWidth: 6
            implicitHeight: 6
            radius: 3
            color: LuneTheme.faded(LuneTheme.secondary, bar.pressed || bar.hovered ? 0.75 : 0.5)
        }
        background: Rectangle {
            radius: 3
            color: LuneTheme.faded(LuneTheme.secondary, 0.12)
        }
    }

    Shortcut {
        sequence: "Escape"
        enabled: sheet.visible && !sheet.card.busy
        onActivated: sheet.card.cancel()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.visible && sheet.card.confirmEnabled
        onActivated: sheet.card.confirm()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 14
        visible: sheet.card.showingPreview

        Text {
            Layout.fillWidth: true
            text: sheet.plan.heading ?? ""
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: LuneTheme.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }

        ScrollView {
            id: scroller

            objectName: "sheetScroller"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            // Named as a property: a child would join the view's content.
            readonly property ScrollBarName horizontalBarName: ScrollBarName {
                view: scroller
                horizontal: true
            }
            ScrollBar.vertical: BoxScrollBar {
                objectName: "sheetScrollBar"
                parent: scroller
                x: scroller.width - width
                y: scroller.topPadding
                height: scroller.availableHeight
            }

            ColumnLayout {
                id: sections

                width: scroller.availableWidth - 12
                spacing: 14

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 5

                    Text {
                        text: sheet.plan.targetLabel ?? ""
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: LuneTheme.text
                        textFormat: Text.PlainText
                    }
                    TextEdit {
                        objectName: "targetPath"
                        Layout.fillWidth: true
                        text: sheet.plan.targetPath ?? ""
                        font.pixelSize: 11
                        font.family: "monospace"
                        color: LuneTheme.text
                        selectionColor: LuneTheme.accent
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.WrapAnywhere
                        textFormat: TextEdit.PlainText
                        // Three lines at most.
                        Layout.maximumHeight: Math.ceil(fontMetrics.lineSpacing * 3)
                        clip: true

                        FontMetrics {
                            id: fontMetrics
                            font.pixelSize: 11
                            font.family: "monospace"
                        }
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: sheet.plan.ownChanges ?? ""
                    font.pixelSize: 12
                    color: LuneTheme.secondary
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
                Text {
                    objectName: "limitsNote"
                    visible: text.length > 0
                    Layout.fillWidth: true
                    text: sheet.plan.limits ?? ""
                    font.pixelSize: 11
                    color: LuneTheme.secondary
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
                // Positioned, not laid out: Qt 6.4's layouts read rows a new list released.
                Column {
                    id: noteLines

                    Layout.fillWidth: true
                    visible: noteRepeater.count > 0
                    spacing: sections.spacing

                    Repeater {
                        id: noteRepeater

                        model: sheet.plan.notes ?? []

                        Text {
                            required property string modelData

                            width: noteLines.width
                            text: modelData
                            font.pixelSize: 11
                            color: LuneTheme.secondary
                            wrapMode: Text.Wrap
                            textFormat: Text.PlainText
                        }
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 180
                    radius: 8
                    color: LuneTheme.faded(LuneTheme.raised, 0.35)

                    // Long command lines wrap, so every entry reads by scrolling down alone; the
                    // box takes the wheel over it and shows where it stands.
                    Flickable {
                        id: previewBox

                        objectName: "previewBox"
                        anchors.fill: parent
                        anchors.margins: 10
                        clip: true
                        contentWidth: width
                        contentHeight: previewText.implicitHeight
                        flickableDirection: Flickable.VerticalFlick
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: BoxScrollBar { objectName: "previewScrollBar" }

                        TextEdit {
                            id: previewText

                            objectName: "previewText"
                            width: previewBox.width - 12
                            text: sheet.plan.preview ?? ""
                            font.pixelSize: 11
                            font.family: "monospace"
                            color: LuneTheme.text
                            selectionColor: LuneTheme.accent
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                            textFormat: TextEdit.PlainText
                        }
                    }
                }
                // Positioned, not laid out: Qt 6.4's layouts read rows a new list released.
                Column {
                    id: warningLines

                    Layout.fillWidth: true
                    visible: warningRepeater.count > 0
                    spacing: sections.spacing

                    Repeater {
                        id: warningRepeater

                        model: sheet.card.warnings

                        Text {
                            required property string modelData

                            width: warningLines.width
                            text: modelData
                            font.pixelSize: 11
                            color: LuneTheme.amber
                            wrapMode: Text.Wrap
                            textFormat: Text.PlainText
                        }
                    }
                }
                ColumnLayout {
                    visible: sheet.plan.consentBlock ?? false
                    Layout.fillWidth: true
                    spacing: 8

                    Text {
                        visible: text.length > 0
                        Layout.fillWidth: true
                        text: sheet.plan.noChange ?? ""
                        font.pixelSize: 12
                        color: LuneTheme.secondary
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                    }
                    HookCheckBox {
                        objectName: "consent"
                        Layout.fillWidth: true
                        enabled: !sheet.card.busy
                        text: sheet.plan.consent ?? ""
                        checked: sheet.card.backupConsent
                        onToggled: sheet.card.backupConsent = checked
                    }
                    Text {
                        Layout.fillWidth: true
                        text: sheet.plan.confirmNote ?? ""
                        font.pixelSize: 11
                        color: LuneTheme.secondary
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                    }
                }
                Text {
                    visible: text.length > 0
                    Layout.fillWidth: true
                    text: sheet.plan.noAction ?? ""
                    font.pixelSize: 12
                    color: LuneTheme.secondary
                    textFormat: Text.PlainText
                }
                Text {
                    objectName: "sheetError"
                    visible: text.length > 0
                    Layout.fillWidth: true
                    text: sheet.plan.error ?? ""
                    font.pixelSize: 12
                    color: LuneTheme.amber
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true

            LuneButton {
                objectName: "cancelButton"
                text: sheet.plan.cancel ?? ""
                enabled: !sheet.card.busy
                onClicked: sheet.card.cancel()
            }
            Item { Layout.fillWidth: true }
            HookProgress { visible: sheet.card.busy }
            LuneButton {
                objectName: "confirmButton"
                prominent: true
                text: sheet.plan.confirm ?? ""
                enabled: sheet.card.confirmEnabled
                onClicked: sheet.card.confirm()
            }
        }
    }
}

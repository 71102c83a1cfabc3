pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Continuity
import Ferrolune.Design
import Ferrolune.Workbench

// The details pane of one record: a scrolling part (header, progress note, next steps, folded
// goal, decisions and linked sessions) over a fixed reminder footer.
ColumnLayout {
    id: pane

    required property WorkbenchStore store
    required property string recordId
    // The record's header.
    readonly property var header: details.header

    signal editRequested(string id)
    signal scheduleRequested(string id)

    function tone(name) {
        return name === "blue" ? LuneTheme.blue : name === "amber" ? LuneTheme.amber : LuneTheme.secondary
    }

    spacing: 0

    ContinuityDetailsModel {
        id: details
        store: pane.store
        recordId: pane.recordId
    }

    LuneScrollView {
        id: scroll

        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true

        ColumnLayout {
            width: scroll.contentWidth
            spacing: 0

            // Positioners, not layouts: the wrapping title reports its height for the width given.
            Column {
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                Layout.topMargin: 22
                Layout.bottomMargin: 18
                spacing: 10

                Item {
                    width: parent.width
                    height: Math.max(recordTitle.implicitHeight, editButton.implicitHeight)

                    Text {
                        id: recordTitle

                        objectName: "recordTitle"
                        width: parent.width - editButton.width - 12
                        text: pane.header.title ?? ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 22
                        font.weight: Font.DemiBold
                        color: LuneTheme.text
                    }

                    SymbolButton {
                        id: editButton

                        objectName: "editButton"
                        symbol: "pencil"
                        anchors.right: parent.right
                        text: Localized.text("编辑")
                        enabled: details.canEdit
                        onClicked: pane.editRequested(pane.recordId)
                    }
                }

                Row {
                    spacing: 6

                    Rectangle {
                        objectName: "stateDot"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 5
                        height: 5
                        radius: 2.5
                        color: pane.tone(pane.header.stateTone ?? "")
                    }

                    Text {
                        text: pane.header.stateLabel ?? ""
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: LuneTheme.secondary
                    }

                    Text {
                        text: "·"
                        font.pixelSize: 12
                        color: LuneTheme.secondary
                    }

                    Text {
                        objectName: "progressLine"
                        text: pane.header.progressLine ?? ""
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: LuneTheme.secondary

                        HoverHandler {
                            id: progressHover
                        }

                        PlainToolTip {
                            shown: progressHover.hovered
                            openDelay: 500
                            text: pane.header.progressHelp ?? ""
                        }
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: LuneTheme.line
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.margins: 24
                spacing: 26

                // Shown with a progress note only: a record saved from a session without a summary
                // has nothing to say here but where its note would have come from.
                Rectangle {
                    objectName: "progressCard"
                    Layout.fillWidth: true
                    visible: lastProgress.text.length > 0
                    implicitHeight: note.implicitHeight + 36
                    radius: 14
                    color: LuneTheme.faded(LuneTheme.accent, 0.045)

                    ColumnLayout {
                        id: note

                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: 18
                        spacing: 10

                        RowLayout {
                            spacing: 6

                            LuneSymbol {
                                Layout.preferredWidth: 13
                                Layout.preferredHeight: 13
                                name: "bookmark"
                                color: LuneTheme.blue
                            }

                            Text {
                                text: Localized.text("上次停在这里")
                                textFormat: Text.PlainText
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                                color: LuneTheme.blue
                            }
                        }

                        TextEdit {
                            id: lastProgress

                            objectName: "lastProgress"
                            Layout.fillWidth: true
                            text: pane.header.lastProgress ?? ""
                            textFormat: TextEdit.PlainText
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.Wrap
                            font.pixelSize: 16
                            color: LuneTheme.text
                            selectionColor: LuneTheme.faded(LuneTheme.accent, 0.35)
                        }

                        Text {
                            text: pane.header.evidence ?? ""
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: LuneTheme.secondary

                            HoverHandler {
                                id: evidenceHover
                            }

                            PlainToolTip {
                                shown: evidenceHover.hovered
                                openDelay: 500
                                text: pane.header.evidenceHelp ?? ""
                            }
                        }
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 14

                    Text {
                        text: Localized.text("下一步")
                        textFormat: Text.PlainText
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: LuneTheme.text
                    }

                    RecordItems {
                        Layout.fillWidth: true
                        texts: details.pendingItems
                        icon: "circle"
                        tint: LuneTheme.blue
                        emptyText: Localized.text("还没写下一步，编辑时补上一句。")
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 16

                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: LuneTheme.line
                    }

                    DisclosureGroup {
                        objectName: "goalGroup"
                        Layout.fillWidth: true
                        title: Localized.text("原目标")
                        pixelSize: 13
                        weight: Font.Medium
                        contentSpacing: 10

                        TextEdit {
                            Layout.fillWidth: true
                            text: details.goal
                            textFormat: TextEdit.PlainText
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.Wrap
                            font.pixelSize: 14
                            color: LuneTheme.text
                            selectionColor: LuneTheme.faded(LuneTheme.accent, 0.35)
                        }
                    }

                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: LuneTheme.line
                    }

                    DisclosureGroup {
                        objectName: "decisionsGroup"
                        Layout.fillWidth: true
                        title: Localized.text("已经做过的决定")
                        count: details.decisions.length
                        pixelSize: 13
                        weight: Font.Medium
                        contentSpacing: 12

                        RecordItems {
                            Layout.fillWidth: true
                            texts: details.decisions
                            icon: "checkmark"
                            tint: LuneTheme.secondary
                            emptyText: Localized.text("尚未记录决定。")
                        }
                    }

                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: LuneTheme.line
                    }

                    DisclosureGroup {
                        objectName: "linkedGroup"
                        Layout.fillWidth: true
                        title: Localized.text("关联对话")
                        count: details.linkedCount
                        pixelSize: 13
                        weight: Font.Medium
                        contentSpacing: 12

                        LinkedSessions {
                            Layout.fillWidth: true
                            detailsModel: details
                            note: Localized.text("查看已保存的内容，不代表 Agent 当前的工作进度。")
                            emptyText: Localized.text("还没有关联对话，可在编辑时选择")
                            onOpened: id => details.openSession(id)
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: LuneTheme.line
    }

    ReminderFooter {
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        Layout.topMargin: 16
        Layout.bottomMargin: 16
        store: pane.store
        recordId: pane.recordId
        onScheduleRequested: id => pane.scheduleRequested(id)
    }
}

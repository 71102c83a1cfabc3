pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Continuity
import Ferrolune.Design
import Ferrolune.Workbench

// The continuity page "接着做": the filter and list on the left, the current record's details,
// an idle project's decision page or an empty state on the right, and the two sheets.
Rectangle {
    id: view

    required property WorkbenchStore store

    color: LuneTheme.background

    ContinuityPageModel {
        id: page
        store: view.store
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        LuneSidebarMaterial {
            objectName: "continuityColumn"
            Layout.preferredWidth: page.columnWidth
            Layout.fillHeight: true

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.topMargin: 16
                    spacing: 8

                    Text {
                        text: Localized.text("接着做")
                        textFormat: Text.PlainText
                        font.pixelSize: 20
                        font.weight: Font.DemiBold
                        color: LuneTheme.text
                    }

                    Item {
                        Layout.fillWidth: true
                    }

                    Text {
                        objectName: "headerCount"
                        text: page.headerCount
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: LuneTheme.secondary
                    }
                }

                // Centred in the column; a picker wider than it overhangs evenly rather than
                // widening the column's layout.
                Item {
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    Layout.bottomMargin: 10
                    implicitHeight: picker.implicitHeight

                    LuneSegmentedPicker {
                        id: picker

                        objectName: "filterPicker"
                        anchors.horizontalCenter: parent.horizontalCenter
                        // Five options fit the column with room to spare in either language.
                        segmentPadding: 12
                        title: Localized.text("关注状态")
                        options: page.filterOptions
                        labels: page.filterLabels
                        selection: page.filter
                        onActivated: option => page.chooseFilter(option)
                    }
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    LuneListView {
                        id: list
                        anchors.fill: parent
                        visible: !page.idleFilter
                        objectName: "recordList"
                        clip: true
                        spacing: 3
                        leftMargin: 8
                        rightMargin: 8 + listBar.room
                        topMargin: 4
                        bottomMargin: 8
                        model: page.records
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: LuneScrollBar {
                            id: listBar
                        }

                        delegate: ContinuityListRow {
                            width: ListView.view.width - ListView.view.leftMargin - ListView.view.rightMargin
                            onActivated: id => page.selectRecord(id)
                        }

                        Text {
                            objectName: "noRecords"
                            visible: list.count === 0
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: 24
                            text: Localized.text("这里暂时没有记录")
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: LuneTheme.secondary
                        }
                    }

                    IdleProjectSidebar {
                        anchors.fill: parent
                        visible: page.idleFilter
                        store: view.store
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: LuneTheme.line
                }

                RowLayout {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 34
                    Layout.leftMargin: 14
                    Layout.rightMargin: 10
                    spacing: 6

                    LuneSymbol {
                        Layout.preferredWidth: 12
                        Layout.preferredHeight: 12
                        name: "internaldrive"
                        color: LuneTheme.secondary
                    }

                    Text {
                        text: Localized.text("保存在本机")
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: LuneTheme.secondary
                    }

                    Item {
                        Layout.fillWidth: true
                    }

                    IdleThresholdMenu {
                        visible: page.idleFilter
                        store: view.store
                    }
                }
            }
        }

        Rectangle {
            Layout.fillHeight: true
            implicitWidth: 1
            color: LuneTheme.line
        }

        Rectangle {
            objectName: "continuityPane"
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: LuneTheme.surface

            // Rebuilt for each record: its scroll position and open groups start afresh.
            Repeater {
                model: page.pane === "record" ? [page.currentRecordId] : []

                ContinuityDetails {
                    required property string modelData

                    anchors.fill: parent
                    store: view.store
                    recordId: modelData
                    onEditRequested: id => page.editRecord(id)
                    onScheduleRequested: id => page.scheduleRecord(id)
                }
            }

            IdleProjectDetail {
                anchors.fill: parent
                visible: page.pane === "idle"
                store: view.store
            }

            EmptyState {
                objectName: "idleEmptyState"
                anchors.fill: parent
                visible: page.pane === "idleEmpty"
                icon: "checkmark.circle"
                title: Localized.text("没有闲置的项目")
                detail: page.idleEmptyDetail
            }

            ColumnLayout {
                anchors.fill: parent
                visible: page.pane === "empty"
                spacing: 0

                ReminderStorageErrorView {
                    Layout.fillWidth: true
                    Layout.margins: 20
                    visible: page.reminderError !== ""
                    title: Localized.text("提醒状态暂不可用")
                    message: page.reminderError
                    reloadTitle: Localized.text("重新读取提醒状态")
                    onReload: page.reloadReminderInbox()
                }

                EmptyState {
                    objectName: "recordEmptyState"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    icon: "bookmark"
                    title: Localized.text("留好下一次的起点")
                    detail: Localized.text("在对话里选择“记下进度”，写下停在哪里和下一步。")
                }
            }
        }
    }

    ContinuityEditor {
        store: view.store
        recordId: page.editingRecordId
        onClosed: page.editRecord("")
    }

    ReminderDateSheet {
        store: view.store
        recordId: page.schedulingRecordId
        onClosed: page.scheduleRecord("")
    }
}

pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Continuity
import Ferrolune.Design
import Ferrolune.Workbench

// The idle-project list: storage error, recent rows, the long-idle group, the empty text and
// the dropped group. Both groups start closed.
ScrollView {
    id: sidebar

    required property WorkbenchStore store

    objectName: "idleSidebar"
    contentWidth: availableWidth
    clip: true
    // The style's bars, named as properties: a child would join the view's content.
    readonly property ScrollBarName verticalBarName: ScrollBarName {
        view: sidebar
    }
    readonly property ScrollBarName horizontalBarName: ScrollBarName {
        view: sidebar
        horizontal: true
    }

    IdleProjectsModel {
        id: idle
        store: sidebar.store
    }

    ColumnLayout {
        id: rows

        width: sidebar.availableWidth
        spacing: 3

        IdleStorageErrorView {
            Layout.fillWidth: true
            Layout.leftMargin: 15
            Layout.rightMargin: 15
            Layout.bottomMargin: 6
            visible: idle.storageError !== ""
            message: idle.storageError
            reloadTitle: Localized.text("重新读取")
            onReload: idle.reload()
        }

        // Positioned, not laid out: Qt 6.4's layouts read rows a new list released.
        Column {
            id: recentRows

            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            visible: recentRepeater.count > 0
            spacing: rows.spacing

            Repeater {
                id: recentRepeater

                model: idle.recent

                IdleProjectListRow {
                    required property idleProjectRow modelData

                    width: recentRows.width
                    project: modelData
                    onActivated: id => idle.select(id)
                }
            }
        }

        DisclosureGroup {
            objectName: "longIdleGroup"
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.topMargin: 8
            visible: idle.longIdle.length > 0
            title: idle.longIdleTitle
            pixelSize: 12
            weight: Font.Medium
            titleColor: LuneTheme.secondary

            Column {
                id: longIdleRows

                Layout.fillWidth: true
                visible: longIdleRepeater.count > 0
                // The group's spacing.
                spacing: 8

                Repeater {
                    id: longIdleRepeater

                    model: idle.longIdle

                    IdleProjectListRow {
                        required property idleProjectRow modelData

                        width: longIdleRows.width
                        project: modelData
                        onActivated: id => idle.select(id)
                    }
                }
            }

            LuneButton {
                id: dropAll

                objectName: "dropAllButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 6
                text: idle.dropAllTitle
                enabled: idle.storageError === ""
                onClicked: idle.dropAllLongIdle()

                PlainToolTip {
                    shown: dropAll.hovered
                    openDelay: 600
                    text: Localized.text("不再提醒这些项目；它们有新动静时会重新判断。")
                }
            }
        }

        Text {
            objectName: "idleEmptyText"
            Layout.fillWidth: true
            Layout.topMargin: 24
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            visible: text !== ""
            text: idle.emptyText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 12
            color: LuneTheme.secondary
        }

        DisclosureGroup {
            objectName: "droppedGroup"
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.topMargin: 10
            visible: idle.dropped.length > 0
            title: idle.droppedTitle
            pixelSize: 12
            weight: Font.Medium
            titleColor: LuneTheme.secondary
            contentSpacing: 4

            Column {
                id: droppedRows

                Layout.fillWidth: true
                // The rows' margins of 3 above and below, and the group's spacing of 8 between them.
                topPadding: 3
                bottomPadding: 3
                spacing: 8 + 3 + 3

                Repeater {
                    model: idle.dropped

                    RowLayout {
                        id: droppedRow

                        required property droppedProjectRow modelData

                        objectName: "droppedRow"
                        width: droppedRows.width
                        spacing: 8

                        LuneSymbol {
                            Layout.preferredWidth: 11
                            Layout.preferredHeight: 11
                            name: "archivebox"
                            color: LuneTheme.secondary
                        }

                        Text {
                            Layout.fillWidth: true
                            text: droppedRow.modelData.displayName
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 12
                            color: LuneTheme.text
                        }

                        AbstractButton {
                            id: restoreButton

                            Layout.leftMargin: 4
                            enabled: idle.storageError === ""
                            opacity: enabled ? 1 : 0.45
                            text: Localized.text("恢复提醒")
                            onClicked: idle.restore(droppedRow.modelData.key)
                            background: Item {}
                            contentItem: Text {
                                text: restoreButton.text
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                color: LuneTheme.blue
                            }
                        }
                    }
                }
            }
        }

        Item {
            Layout.preferredHeight: 8
        }
    }
}

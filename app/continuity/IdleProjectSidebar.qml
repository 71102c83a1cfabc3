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

        // Each list counted rather than listed: a language switch publishes new rows of equal
        // number, so the rows take their texts in place and no layout here holds a row the
        // switch destroyed.
        Repeater {
            model: idle.recent.length

            IdleProjectListRow {
                required property int index

                Layout.fillWidth: true
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                project: idle.rowAt(idle.recent, index)
                onActivated: id => idle.select(id)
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

            Repeater {
                model: idle.longIdle.length

                IdleProjectListRow {
                    required property int index

                    Layout.fillWidth: true
                    project: idle.rowAt(idle.longIdle, index)
                    onActivated: id => idle.select(id)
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
                    delay: 600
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

            Repeater {
                model: idle.dropped.length

                RowLayout {
                    id: droppedRow

                    required property int index
                    readonly property droppedProjectRow modelData: idle.droppedAt(idle.dropped, index)

                    objectName: "droppedRow"
                    Layout.fillWidth: true
                    Layout.topMargin: 3
                    Layout.bottomMargin: 3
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

        Item {
            Layout.preferredHeight: 8
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Panel

// One live task's compact row: agent mark, title and run time, live state, model and metrics.
Item {
    id: overview

    required property TaskViewModel task

    implicitHeight: row.implicitHeight

    RowLayout {
        id: row

        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 13

        ProviderMark {
            Layout.alignment: Qt.AlignVCenter
            provider: overview.task.provider
            size: 29
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 9

            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                Text {
                    objectName: "taskTitle"
                    Layout.fillWidth: true
                    text: overview.task.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: LuneTheme.text
                    font.pixelSize: 15
                    font.weight: Font.DemiBold

                    HoverHandler { id: titleHover }
                    PlainToolTip {
                        shown: titleHover.hovered
                        openDelay: 600
                        text: overview.task.title
                    }
                }
                CompactTaskDuration {
                    panel: overview.task.panel
                    taskID: overview.task.taskID
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 7

                LiveActivityIndicator {
                    active: overview.task.indicatorActive
                }
                Text {
                    text: overview.task.providerName
                    textFormat: Text.PlainText
                    color: LuneTheme.secondary
                    font.pixelSize: 11
                    font.weight: Font.Medium
                }
                Text {
                    objectName: "phaseLabel"
                    text: overview.task.phaseLabel
                    textFormat: Text.PlainText
                    color: overview.task.phaseColor
                    font.pixelSize: 11
                }
                Item { Layout.fillWidth: true }
            }

            TaskMetadata {
                objectName: "taskMetadata"
                Layout.fillWidth: true
                task: overview.task
            }
        }
    }
}

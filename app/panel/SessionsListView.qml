pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Panel

// The sessions page of the opened panel: the running tasks as rows, or the waiting state.
ColumnLayout {
    id: list

    required property CompactPanelModel panel
    required property PanelPagesModel pages

    spacing: 7

    // Centred as a block: a nested layout is no wider than its widest line, whatever fillWidth says.
    ColumnLayout {
        Layout.alignment: Qt.AlignHCenter
        Layout.minimumHeight: 108
        visible: list.pages.taskIDs.length === 0
        spacing: 12

        Item { Layout.fillHeight: true }
        LuneSymbol {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 22
            Layout.preferredHeight: 22
            name: "rectangle.stack"
            color: LuneTheme.secondary
        }
        Text {
            objectName: "sessionsEmpty"
            Layout.alignment: Qt.AlignHCenter
            text: list.pages.emptyText
            textFormat: Text.PlainText
            color: LuneTheme.text
            font.pixelSize: 15
            font.weight: Font.Medium
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: Localized.text("已保存的对话，可在完整动态中查看")
            textFormat: Text.PlainText
            color: LuneTheme.secondary
            font.pixelSize: 12
        }
        Item { Layout.fillHeight: true }
    }

    // Positioned, not laid out: Qt 6.4's layouts read rows a new list released.
    Column {
        id: taskRows

        Layout.fillWidth: true
        visible: taskRepeater.count > 0
        spacing: list.spacing

        Repeater {
            id: taskRepeater

            model: list.pages.taskIDs

            delegate: PanelRowButton {
                id: row

                required property string modelData

                objectName: "sessionRow-" + modelData
                width: taskRows.width
                height: Math.max(implicitHeight, 72)
                Accessible.name: rowTask.title
                Accessible.description: rowTask.phaseLabel
                onClicked: list.pages.focusTask(modelData)

                TaskViewModel {
                    id: rowTask

                    panel: list.panel
                    taskID: row.modelData
                }

                contentItem: TaskOverviewView {
                    task: rowTask
                }
            }
        }
    }

    AbstractButton {
        id: viewAll

        objectName: "viewAllActivity"
        Layout.alignment: Qt.AlignHCenter
        topPadding: 8
        // The button's own text, so a screen reader reads what is shown.
        text: Localized.text("查看全部动态")
        onClicked: list.pages.viewAllActivity()

        contentItem: Text {
            text: viewAll.text
            textFormat: Text.PlainText
            color: LuneTheme.secondary
            font.pixelSize: 12
        }
    }
}

import QtQuick
import Ferrolune.Design
import Ferrolune.Panel

// The third line of a task's overview: the model and, for Codex, the process metrics on one
// line when they fit, else on two.
Item {
    id: metadata

    required property TaskViewModel task
    readonly property bool oneLine: metrics.implicitWidth <= width

    implicitHeight: !task.showsMetrics ? (task.showsModel ? plainModel.implicitHeight : 0)
                                       : (oneLine ? metrics.implicitHeight : twoLines.implicitHeight)

    TaskModelLabel {
        id: plainModel

        visible: !metadata.task.showsMetrics && metadata.task.showsModel
        task: metadata.task
        maximumWidth: metadata.width
    }

    Row {
        id: metrics

        objectName: "metadataOneLine"
        visible: metadata.task.showsMetrics && metadata.oneLine
        spacing: 10

        TaskModelLabel {
            anchors.verticalCenter: parent.verticalCenter
            task: metadata.task
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            visible: metadata.task.showsModel
            width: 1
            height: 10
            color: LuneTheme.line
        }
        TaskProcessMetrics {
            anchors.verticalCenter: parent.verticalCenter
            task: metadata.task
        }
    }

    Column {
        id: twoLines

        objectName: "metadataTwoLines"
        visible: metadata.task.showsMetrics && !metadata.oneLine
        width: metadata.width
        spacing: 5

        TaskModelLabel {
            task: metadata.task
            maximumWidth: metadata.width
        }
        TaskProcessMetrics {
            task: metadata.task
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Panel

// One live task in full: its overview, the open-source and view-activity actions, and the last
// opening error.
ColumnLayout {
    id: detail

    required property CompactPanelModel panel
    required property string taskID
    readonly property alias viewModel: taskModel

    spacing: 15

    TaskViewModel {
        id: taskModel

        panel: detail.panel
        taskID: detail.taskID
    }

    TaskOverviewView {
        Layout.fillWidth: true
        task: taskModel
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        visible: taskModel.hasActions

        PanelActionButton {
            objectName: "openSource"
            provider: taskModel.provider
            trailingSymbol: "arrow.up.right"
            text: taskModel.sourceLabel
            help: taskModel.sourceToolTip
            enabled: taskModel.sourceEnabled
            onClicked: taskModel.openSource()
        }
        Item { Layout.fillWidth: true }
        PanelActionButton {
            objectName: "viewActivity"
            symbol: "rectangle"
            text: Localized.text("查看动态")
            onClicked: taskModel.viewActivity()
        }
    }

    Text {
        objectName: "sourceOpenError"
        Layout.fillWidth: true
        visible: taskModel.errorText !== ""
        text: taskModel.errorText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        color: LuneTheme.amber
        font.pixelSize: 11
    }
}

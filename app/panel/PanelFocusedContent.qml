import QtQuick
import Ferrolune.Panel

// The focused task in the opened panel.
Item {
    id: content

    required property CompactPanelModel panel
    required property PanelPagesModel pages

    implicitHeight: focused.implicitHeight + 5

    TaskDetailView {
        id: focused

        x: 10
        y: 5
        width: parent.width - 20
        panel: content.panel
        taskID: content.pages.focusedTaskID
    }
}

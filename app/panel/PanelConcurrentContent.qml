pragma ComponentBehavior: Bound

import QtQuick
import Ferrolune.Design
import Ferrolune.Panel

// The cards of the tasks running at once in the opened panel.
Column {
    id: content

    required property CompactPanelModel panel
    required property PanelPagesModel pages

    spacing: 14

    Repeater {
        model: content.pages.taskIDs

        delegate: Rectangle {
            id: taskCard

            required property string modelData

            objectName: "taskCard-" + modelData
            width: parent ? parent.width : 0
            implicitHeight: cardDetail.implicitHeight + 17 + 12
            radius: 11
            color: Qt.alpha(LuneTheme.raised, 0.58)
            // A light raised fill is nearly the panel's own colour: the edge keeps the card visible.
            border.width: 0.6
            border.color: LuneTheme.faded(LuneTheme.secondary, 0.22)
            Accessible.role: Accessible.Grouping
            Accessible.name: cardDetail.viewModel.cardTitle

            TaskDetailView {
                id: cardDetail

                x: 10
                y: 17
                width: parent.width - 20
                panel: content.panel
                taskID: taskCard.modelData
            }
        }
    }
}

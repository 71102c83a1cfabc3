import QtQuick
import QtQuick.Controls
import Ferrolune.Design
import Ferrolune.Panel

// The preview's wide card: the busy agents, the one running task or the idle row. The whole
// padded rectangle opens the panel.
AbstractButton {
    id: card

    required property CompactPanelModel panel

    objectName: "hoverPreviewCard"
    leftPadding: 36
    rightPadding: 36
    topPadding: 0
    bottomPadding: 16
    hoverEnabled: true
    implicitHeight: Math.max(90, contentItem.implicitHeight) + topPadding + bottomPadding
    Accessible.name: help.text
    onClicked: preview.toggle()

    HoverPreviewModel {
        id: preview

        panel: card.panel
    }

    TaskViewModel {
        id: previewTask

        panel: card.panel
        taskID: preview.taskID
    }

    PlainToolTip {
        id: help

        shown: card.hovered
        openDelay: 600
        text: Localized.text("点按查看任务简报")
    }

    background: Item {}

    contentItem: Item {
        // The loaded row's height.
        implicitHeight: childrenRect.height

        LuneViewLoader {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            file: Qt.resolvedUrl(preview.kind === "providers" ? "HoverPreviewProviders.qml"
                                 : (preview.kind === "task" ? "HoverPreviewTask.qml" : "HoverPreviewIdle.qml"))
            properties: ({ "preview": preview, "task": previewTask })
        }
    }
}

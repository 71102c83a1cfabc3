import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Panel

// The preview's wide card: the busy agents, the one running task or the idle row. The whole
// padded rectangle opens the panel.
AbstractButton {
    id: card

    required property CompactPanelModel panel
    // The view's texts by name: a map, whose keys qmllint cannot know.
    readonly property var texts: preview.texts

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

        visible: card.hovered
        delay: 600
        text: card.texts.cardHelp
    }

    background: Item {}

    contentItem: Item {
        // The loaded row's height.
        implicitHeight: childrenRect.height

        Loader {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: preview.kind === "providers" ? providerRows
                                                          : (preview.kind === "task" ? taskRow : idleRow)
        }
    }

    Component {
        id: providerRows

        Column {
            spacing: 12

            Repeater {
                // Not bound: bound components fail in the loaders that show them; qmllint cannot see the
                // ids of this file in the component's scope.
                model: preview.rows // qmllint disable unqualified

                delegate: RowLayout {
                    id: providerRow

                    required property var modelData

                    objectName: "previewProvider-" + modelData.provider
                    width: parent ? parent.width : 0
                    height: 48
                    spacing: 10

                    ProviderMark {
                        provider: providerRow.modelData.provider
                        size: 25
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4

                        RowLayout {
                            spacing: 8

                            Text {
                                text: providerRow.modelData.name
                                textFormat: Text.PlainText
                                color: LuneTheme.text
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                            }
                            Text {
                                text: providerRow.modelData.countText
                                textFormat: Text.PlainText
                                color: LuneTheme.mint
                                font.pixelSize: 11
                            }
                        }
                        Text {
                            objectName: "previewTitle"
                            Layout.fillWidth: true
                            text: providerRow.modelData.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: LuneTheme.secondary
                            font.pixelSize: 12
                        }
                    }
                    LiveActivityIndicator {
                        active: true
                    }
                }
            }
        }
    }

    Component {
        id: taskRow

        TaskOverviewView {
            // Not bound: bound components fail in the loaders that show them; qmllint cannot see the
            // ids of this file in the component's scope.
            task: previewTask // qmllint disable unqualified
        }
    }

    Component {
        id: idleRow

        RowLayout {
            spacing: 12

            LuneBrandMark {
                size: 29
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 7

                Text {
                    objectName: "previewStatus"
                    Layout.fillWidth: true
                    // Not bound: bound components fail in the loaders that show them; qmllint cannot see the
                    // ids of this file in the component's scope.
                    text: preview.statusText // qmllint disable unqualified
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: LuneTheme.text
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "previewQuota"
                    Layout.fillWidth: true
                    // Not bound: bound components fail in the loaders that show them; qmllint cannot see the
                    // ids of this file in the component's scope.
                    text: preview.quotaTitle // qmllint disable unqualified
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: LuneTheme.secondary
                    font.pixelSize: 11
                }
            }
        }
    }
}

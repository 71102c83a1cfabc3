pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Continuity
import Ferrolune.Design
import Ferrolune.Workbench

// The decision page of the current idle project: how long it has been quiet, continue, remind
// later or let go, and its recent conversations.
LuneScrollView {
    id: page

    required property WorkbenchStore store
    // The project's lines.
    readonly property var project: detail.project
    // A menu opened over one project never decides for the next.
    readonly property string projectId: detail.project.id
    onProjectIdChanged: snoozeMenu.close()

    objectName: "idleDetail"
    clip: true
    background: Rectangle {
        color: LuneTheme.surface
    }

    IdleProjectDetailModel {
        id: detail
        store: page.store
    }

    ColumnLayout {
        width: page.contentWidth
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 22
            Layout.bottomMargin: 18
            spacing: 10

            Text {
                objectName: "idleName"
                Layout.fillWidth: true
                text: page.project.displayName ?? ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 22
                font.weight: Font.DemiBold
                color: LuneTheme.text
            }

            RowLayout {
                spacing: 6

                Rectangle {
                    implicitWidth: 5
                    implicitHeight: 5
                    radius: 2.5
                    color: LuneTheme.amber
                }

                Text {
                    objectName: "idleFacts"
                    text: page.project.idleDays ?? ""
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: LuneTheme.secondary
                }

                Text {
                    text: "·"
                    font.pixelSize: 12
                    color: LuneTheme.secondary
                }

                Text {
                    text: page.project.lastActive ?? ""
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: LuneTheme.secondary
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: LuneTheme.line
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 24
            spacing: 22

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: card.implicitHeight + 36
                radius: 14
                color: LuneTheme.faded(LuneTheme.accent, 0.045)

                ColumnLayout {
                    id: card

                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 18
                    spacing: 12

                    RowLayout {
                        spacing: 6

                        LuneSymbol {
                            Layout.preferredWidth: 13
                            Layout.preferredHeight: 13
                            name: "arrow.uturn.forward"
                            color: LuneTheme.blue
                        }

                        Text {
                            text: Localized.text("要接着做，还是先放下？")
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: LuneTheme.blue
                        }
                    }

                    Text {
                        objectName: "idleDecision"
                        Layout.fillWidth: true
                        text: page.project.decision ?? ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        lineHeight: 1.2
                        font.pixelSize: 14
                        color: LuneTheme.text
                    }

                    Flow {
                        Layout.fillWidth: true
                        spacing: 10

                        LuneButton {
                            objectName: "resumeButton"
                            prominent: true
                            text: page.project.resume ?? ""
                            enabled: detail.canResume
                            onClicked: detail.resume()
                        }

                        AbstractButton {
                            id: later

                            objectName: "snoozeMenu"
                            enabled: detail.canDecide
                            opacity: enabled ? 1 : 0.45
                            hoverEnabled: true
                            leftPadding: 12
                            rightPadding: 12
                            implicitHeight: 32
                            text: Localized.text("稍后提醒")
                            onClicked: snoozeMenu.popup(later, 0, later.height + 4)
                            background: Rectangle {
                                radius: 8
                                color: later.hovered ? LuneTheme.raised : LuneTheme.surface
                                border.width: 0.7
                                border.color: LuneTheme.line
                            }
                            contentItem: Text {
                                text: later.text
                                textFormat: Text.PlainText
                                verticalAlignment: Text.AlignVCenter
                                font.pixelSize: 13
                                font.weight: Font.Medium
                                color: LuneTheme.text
                            }

                            ContinuityMenu {
                                id: snoozeMenu
                                objectName: "snoozeItems"

                                Repeater {
                                    model: detail.snoozeChoices

                                    ContinuityMenuItem {
                                        required property var modelData

                                        text: modelData.label
                                        // Closed first, deciding after: the decision rebuilds
                                        // these items, and an item gone before the menu heard
                                        // it leaves it open over the next project.
                                        onTriggered: {
                                            snoozeMenu.close()
                                            Qt.callLater(detail.snooze, modelData.days)
                                        }
                                    }
                                }
                            }
                        }

                        LuneButton {
                            id: dropButton

                            objectName: "dropButton"
                            text: Localized.text("放下")
                            enabled: detail.canDecide
                            onClicked: detail.drop()

                            PlainToolTip {
                                shown: dropButton.hovered
                                openDelay: 600
                                text: Localized.text("不再提醒这个项目；项目有新动静时会重新判断。")
                            }
                        }
                    }

                    OpenRefusalNote {
                        Layout.fillWidth: true
                        text: detail.openError
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8

                Text {
                    text: Localized.text("最近的对话")
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: LuneTheme.text
                }

                // Positioned, not laid out: Qt 6.4's layouts read rows a new list released.
                Column {
                    id: sessionRows

                    Layout.fillWidth: true
                    visible: sessionRepeater.count > 0
                    spacing: 8

                    Repeater {
                        id: sessionRepeater

                        model: detail.recentSessions

                        AbstractButton {
                            id: sessionRow

                            required property idleSessionRow modelData

                            objectName: "idleSessionRow"
                            width: sessionRows.width
                            topPadding: 6
                            bottomPadding: 6
                            hoverEnabled: true
                            Accessible.name: modelData.accessibleName
                            Accessible.description: tip.text
                            onClicked: detail.openSession(modelData.id)
                            background: Item {}

                            PlainToolTip {
                                id: tip

                                shown: sessionRow.hovered
                                openDelay: 600
                                text: Localized.text("在动态中查看这条对话")
                            }

                            contentItem: RowLayout {
                                spacing: 9

                                ProviderMark {
                                    provider: sessionRow.modelData.provider
                                    size: 18
                                }

                                Text {
                                    Layout.fillWidth: true
                                    text: sessionRow.modelData.title
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font.pixelSize: 13
                                    color: LuneTheme.text
                                }

                                Text {
                                    Layout.leftMargin: 8
                                    text: sessionRow.modelData.age
                                    textFormat: Text.PlainText
                                    font.pixelSize: 12
                                    color: LuneTheme.secondary
                                }
                            }
                        }
                    }
                }

                Text {
                    objectName: "idleCount"
                    visible: text !== ""
                    text: page.project.count ?? ""
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: LuneTheme.secondary
                }
            }

            Text {
                Layout.fillWidth: true
                text: Localized.text("只根据对话的更新时间和项目文件夹判断闲置，不读取对话内容。")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: LuneTheme.secondary
            }
        }
    }
}

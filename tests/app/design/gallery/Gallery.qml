import QtQuick
import Ferrolune.Design

// Every shared control once, for a person to look at.
Rectangle {
    id: gallery

    width: 800
    height: 560
    color: LuneTheme.background

    LuneSurface {
        anchors.fill: parent
    }

    Row {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 20

        LuneSidebarMaterial {
            width: 220
            height: parent.height

            Column {
                anchors.fill: parent
                anchors.margins: 14
                spacing: 10

                LuneBrandMark {
                    size: 48
                }

                Repeater {
                    model: ["running", "waitingForUser", "waitingForApproval", "turnEnded", "failed", "unknown"]

                    delegate: PhaseBadge {
                        required property string modelData

                        phase: modelData
                    }
                }

                LiveActivityIndicator {
                    active: true
                }

                LiveActivityIndicator {
                    active: false
                }
            }
        }

        Column {
            width: parent.width - 240
            spacing: 16

            Surface {
                width: parent.width

                Column {
                    spacing: 12

                    Row {
                        spacing: 10

                        LuneButton {
                            text: Localized.text("恢复实时状态")
                        }

                        LuneButton {
                            prominent: true
                            text: Localized.text("打开 dsh")
                        }

                        LuneButton {
                            enabled: false
                            text: Localized.text("诊断")
                        }
                    }

                    LuneSegmentedPicker {
                        title: "Appearance"
                        options: ["sessions", "usage", "kanban"]
                        labels: [Localized.text("对话"), Localized.text("用量"), Localized.text("看板")]
                        selection: "usage"
                    }

                    Row {
                        spacing: 8

                        ProviderMark {
                            provider: "codex"
                            size: 24
                        }

                        ProviderMark {
                            provider: "someone-else"
                            size: 24
                        }

                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: LuneTexts.relativeTime(800000000 - 7200, 800000000)
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: LuneTheme.secondary
                        }
                    }

                    LuneLanguagePicker {}
                }
            }

            SettingsGroup {
                width: parent.width
                height: 150

                EmptyState {
                    width: parent.width
                    height: 150
                    icon: "tray"
                    title: Localized.text("对话")
                    detail: Localized.text("任务正在运行却未显示时，可恢复状态读取。现有对话、设置和其他 Agent 连接会保留。")
                }
            }
        }
    }
}

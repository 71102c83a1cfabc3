pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Connections
import Ferrolune.Design
import Ferrolune.Workbench

// The first-run guide: what Ferrolune is, the connections page to connect the agents found
// here, and where to start; finishing it is remembered.
Item {
    id: view

    required property WorkbenchStore store
    // The connections step's views of other services, as ConnectionsView takes them.
    property var harnessForm: null
    property LuneViewContent harnessView: null
    property LuneViewContent openCodeView: null

    // "展开顶部面板看看": the window brings up the top panel.
    signal showCompact

    GettingStartedModel {
        id: guide

        store: view.store
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 28
        spacing: 20

        RowLayout {
            Layout.fillWidth: true

            Text {
                Layout.fillWidth: true
                text: Localized.text("欢迎使用 Ferrolune")
                textFormat: Text.PlainText
                font.pixelSize: 25
                font.weight: Font.DemiBold
                color: LuneTheme.text
            }

            LuneLinkButton {
                objectName: "skipGuide"
                text: Localized.text("跳过引导")
                onClicked: guide.finish()
            }
        }

        Row {
            spacing: 16

            Repeater {
                model: [Localized.text("认识工作台"), Localized.text("连接 Agent"), Localized.text("开始使用")]

                Row {
                    id: indicator

                    required property string modelData
                    required property int index
                    readonly property bool current: indicator.index === guide.step

                    spacing: 7

                    Rectangle {
                        width: 24
                        height: 24
                        radius: 12
                        color: LuneTheme.faded(LuneTheme.blue, indicator.current ? 0.2 : 0.06)

                        Text {
                            anchors.centerIn: parent
                            text: indicator.index + 1
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            color: indicator.current ? LuneTheme.text : LuneTheme.secondary
                        }
                    }

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: indicator.modelData
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        font.weight: indicator.current ? Font.DemiBold : Font.Normal
                        color: indicator.current ? LuneTheme.text : LuneTheme.secondary
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: LuneTheme.faded(LuneTheme.line, 0.4)
        }

        // The steps are children, not components a Loader makes: delegates of a component made
        // elsewhere cannot be bound to this file's ids.
        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: guide.step

            ScrollView {
                id: introScroll

                contentWidth: availableWidth
                // Cards below the fold show a bar beside them.
                ScrollBar.vertical.policy: ScrollBar.vertical.size < 1 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                // The style's bars, named as properties: a child would join the view's content.
                readonly property ScrollBarName verticalBarName: ScrollBarName {
                    view: introScroll
                }
                readonly property ScrollBarName horizontalBarName: ScrollBarName {
                    view: introScroll
                    horizontal: true
                }

                ColumnLayout {
                    width: introScroll.availableWidth - (introScroll.ScrollBar.vertical.size < 1 ? 14 : 0)
                    spacing: 22

                    Item {
                        implicitHeight: 6
                    }

                    LuneSymbol {
                        Layout.preferredWidth: 38
                        Layout.preferredHeight: 38
                        name: "rectangle.stack.badge.plus"
                        color: LuneTheme.blue
                    }

                    Text {
                        Layout.fillWidth: true
                        text: Localized.text("先连接，再看自己的进度。")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 23
                        font.weight: Font.DemiBold
                        color: LuneTheme.text
                    }

                    Text {
                        Layout.fillWidth: true
                        text: Localized.text("Ferrolune 把本机 Agent 的对话目录、可用额度和待办放在一起。实际提问和执行任务，仍在原来的 Agent 中完成。")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 14
                        color: LuneTheme.secondary
                    }

                    // Positioned, not laid out: Qt 6.4's layouts read rows a new list released.
                    Column {
                        id: introRows

                        Layout.fillWidth: true
                        visible: introRepeater.count > 0
                        spacing: 22

                        Repeater {
                            id: introRepeater

                            model: guide.introductionRows

                            GuideRow {
                                required property gettingStartedRow modelData

                                width: introRows.width
                                content: modelData
                            }
                        }
                    }
                }
            }

            // Made only while its step shows, as the page is when it is opened.
            Item {
                Repeater {
                    model: guide.step === 1 ? 1 : 0

                    ConnectionsView {
                        width: parent ? parent.width : 0
                        height: parent ? parent.height : 0
                        store: view.store
                        onboarding: true
                        harnessForm: view.harnessForm
                        harnessView: view.harnessView
                        openCodeView: view.openCodeView
                    }
                }
            }

            ScrollView {
                id: nextScroll

                contentWidth: availableWidth
                // Cards below the fold show a bar beside them.
                ScrollBar.vertical.policy: ScrollBar.vertical.size < 1 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                // The style's bars, named as properties: a child would join the view's content.
                readonly property ScrollBarName verticalBarName: ScrollBarName {
                    view: nextScroll
                }
                readonly property ScrollBarName horizontalBarName: ScrollBarName {
                    view: nextScroll
                    horizontal: true
                }

                ColumnLayout {
                    width: nextScroll.availableWidth - (nextScroll.ScrollBar.vertical.size < 1 ? 14 : 0)
                    spacing: 16

                    Item {
                        implicitHeight: 6
                    }

                    Text {
                        Layout.fillWidth: true
                        text: Localized.text("这些功能，从这里开始。")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 21
                        font.weight: Font.DemiBold
                        color: LuneTheme.text
                    }

                    // Positioned, not laid out: Qt 6.4's layouts read rows a new list released.
                    Column {
                        id: nextRows

                        Layout.fillWidth: true
                        visible: nextRepeater.count > 0
                        spacing: 16

                        Repeater {
                            id: nextRepeater

                            model: guide.nextStepRows

                            GuideRow {
                                required property gettingStartedRow modelData

                                width: nextRows.width
                                content: modelData
                            }
                        }
                    }

                    LuneButton {
                        objectName: "tryPanel"
                        text: Localized.text("展开顶部面板看看")
                        onClicked: view.showCompact()
                    }

                    Text {
                        Layout.fillWidth: true
                        text: Localized.text("快捷目录、命令、终端工作区和本地服务可在熟悉后使用；在设置中可关闭不需要的功能。")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                        color: LuneTheme.secondary
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: LuneTheme.faded(LuneTheme.line, 0.4)
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            LuneButton {
                objectName: "guideBack"
                visible: guide.step >= 1
                text: Localized.text("上一步")
                onClicked: guide.back()
            }

            Text {
                text: Localized.text("以后可从侧栏「使用引导」重新查看。")
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: LuneTheme.secondary
            }

            Item {
                Layout.fillWidth: true
            }

            LuneButton {
                objectName: "guideMain"
                prominent: true
                text: guide.mainTitle
                onClicked: guide.advance()
            }
        }
    }
}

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
    property var harnessView: null
    property var openCodeView: null

    // "展开顶部面板看看": the window brings up the top panel.
    signal showCompact

    // The guide's texts as a plain object.
    readonly property var texts: guide.texts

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
                text: view.texts.welcome
                textFormat: Text.PlainText
                font.pixelSize: 25
                font.weight: Font.DemiBold
                color: LuneTheme.text
            }

            LuneLinkButton {
                objectName: "skipGuide"
                text: view.texts.skip
                onClicked: guide.finish()
            }
        }

        Row {
            spacing: 16

            Repeater {
                model: view.texts.steps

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

                ColumnLayout {
                    width: introScroll.availableWidth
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
                        text: view.texts.headline
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 23
                        font.weight: Font.DemiBold
                        color: LuneTheme.text
                    }

                    Text {
                        Layout.fillWidth: true
                        text: view.texts.introduction
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 14
                        color: LuneTheme.secondary
                    }

                    Repeater {
                        model: guide.introductionRows

                        GuideRow {}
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

                ColumnLayout {
                    width: nextScroll.availableWidth
                    spacing: 16

                    Item {
                        implicitHeight: 6
                    }

                    Text {
                        Layout.fillWidth: true
                        text: view.texts.nextHeadline
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 21
                        font.weight: Font.DemiBold
                        color: LuneTheme.text
                    }

                    Repeater {
                        model: guide.nextStepRows

                        GuideRow {}
                    }

                    LuneButton {
                        objectName: "tryPanel"
                        text: view.texts.tryPanel
                        onClicked: view.showCompact()
                    }

                    Text {
                        Layout.fillWidth: true
                        text: view.texts.later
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
                text: view.texts.back
                onClicked: guide.back()
            }

            Text {
                text: view.texts.hint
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
                text: view.texts.main
                onClicked: guide.advance()
            }
        }
    }
}

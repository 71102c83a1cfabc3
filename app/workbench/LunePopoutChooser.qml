pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Workbench

// The pop-out page: a search and one row per session; a row opens that session's window.
Rectangle {
    id: chooser

    required property WorkbenchStore store
    readonly property alias model: chooserModel

    color: LuneTheme.background

    PopoutChooserModel {
        id: chooserModel
        store: chooser.store
    }

    // The title and the search stay above the list.
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 10

        RowLayout {
            spacing: 8
            LuneSymbol {
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                name: "macwindow.on.rectangle"
                color: LuneTheme.text
            }
            Text {
                text: Localized.text("独立对话")
                font.pixelSize: 22
                font.weight: Font.DemiBold
                color: LuneTheme.text
            }
        }
        LuneTextField {
            objectName: "searchField"
            Layout.preferredWidth: Math.min(340, list.width)
            placeholderText: Localized.text("搜索对话")
            onTextEdited: chooserModel.search = text
        }
        EmptyState {
            Layout.fillWidth: true
            visible: chooserModel.showsPlaceholder
            icon: "bubble.left"
            title: Localized.text("还没有对话")
            detail: Localized.text("连接 Agent 或导入对话后再打开")
        }

        LuneListView {
            id: list

            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 10
            spacing: 10
            clip: true
            model: chooserModel
            ScrollBar.vertical: LuneScrollBar {}

            delegate: Rectangle {
                id: row

                required property int index
                required property string title
                required property string provider
                required property string marker

                // Clear of the scroll bar.
                width: ListView.view.width - 14
                implicitHeight: rowLayout.implicitHeight + 32
                radius: 12
                color: LuneTheme.faded(LuneTheme.raised, rowArea.containsMouse ? 0.5 : 0.3)
                Accessible.role: Accessible.Button
                Accessible.name: row.title
                Accessible.description: row.marker
                Accessible.onPressAction: chooserModel.open(row.index)

                RowLayout {
                    id: rowLayout

                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 12

                    ProviderMark {
                        provider: row.provider
                        size: 28
                    }
                    Text {
                        Layout.fillWidth: true
                        text: row.title
                        textFormat: Text.PlainText
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        font.pixelSize: 14
                        color: LuneTheme.text
                    }
                    // As the session list marks it: an imported copy beside its source's row.
                    Text {
                        objectName: "marker"
                        visible: row.marker.length > 0
                        text: row.marker
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: LuneTheme.muted
                    }
                    LuneSymbol {
                        Layout.preferredWidth: 16
                        Layout.preferredHeight: 16
                        name: "arrow.up.right.square"
                        color: LuneTheme.secondary
                    }
                }

                MouseArea {
                    id: rowArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: chooserModel.open(row.index)
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Workbench

// The sessions page: search, filter, count line, the expandable rows and the empty state.
Rectangle {
    id: page

    required property WorkbenchStore store
    property alias workspace: workspaceModel

    color: LuneTheme.background

    SessionWorkspaceModel {
        id: workspaceModel
        store: page.store
        reduceMotion: Lune.reduceMotion
        onRevealRequested: row => list.positionViewAtIndex(row, ListView.Contain)
    }
    Component.onCompleted: workspaceModel.pageShown()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            spacing: 16

            Rectangle {
                // Gives way at the minimum size, so the filter keeps its margin and the list's
                // bar stays inside the window.
                Layout.fillWidth: true
                Layout.minimumWidth: 160
                Layout.preferredWidth: 340
                Layout.maximumWidth: 340
                implicitHeight: 34
                radius: 11
                color: Qt.alpha(LuneTheme.raised, 0.45)
                border.width: 0.7
                border.color: searchField.activeFocus ? Qt.alpha(LuneTheme.blue, 0.55) : Qt.alpha(LuneTheme.line, 0.5)
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    spacing: 8
                    Text {
                        text: "\u2315"
                        font.pixelSize: 14
                        color: LuneTheme.secondary
                    }
                    TextField {
                        id: searchField
                        objectName: "searchField"
                        Layout.fillWidth: true
                        background: Item {}
                        font.pixelSize: 13
                        color: LuneTheme.text
                        placeholderText: Localized.text("搜索动态")
                        placeholderTextColor: LuneTheme.secondary
                        Accessible.name: Localized.text("搜索标题、项目或来源")
                        text: workspaceModel.search
                        onTextEdited: workspaceModel.setSearch(text)
                    }
                    ToolButton {
                        id: clearSearchButton
                        objectName: "clearSearch"
                        visible: workspaceModel.search.length > 0
                        text: "\u2715"
                        font.pixelSize: 11
                        Accessible.name: Localized.text("清除搜索")
                        PlainToolTip {
                            shown: clearSearchButton.hovered
                            text: Localized.text("清除搜索")
                        }
                        onClicked: workspaceModel.clearSearch()
                    }
                }
            }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 12 }
            LuneSegmentedPicker {
                objectName: "filter"
                // Wider than 270 so "Needs attention" is not cut in English.
                Layout.preferredWidth: Math.max(270, implicitWidth)
                title: Localized.text("动态筛选")
                options: workspaceModel.filterValues
                labels: Array.from(workspaceModel.filterValues, value => Localized.text(value))
                selection: workspaceModel.filter
                onActivated: option => workspaceModel.selectFilter(option)
            }
        }

        LuneListView {
            id: list
            objectName: "sessionList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 8
            topMargin: 4
            bottomMargin: 24
            model: workspaceModel
            ScrollBar.vertical: LuneScrollBar {}

            // Not bound (Qt 6.4 will not create a bound list header or footer): the header, rows and
            // footer reach the list and its model through the view they are in, not by id.
            header: RowLayout {
                id: countHeader
                readonly property SessionWorkspaceModel workspace: ListView.view.model
                width: ListView.view.width
                height: implicitHeight + 4
                Text {
                    objectName: "countLine"
                    Layout.leftMargin: 24 + 16
                    text: countHeader.workspace.countText
                    font.pixelSize: 12
                    color: LuneTheme.secondary
                }
                Item { Layout.fillWidth: true }
                Text {
                    Layout.rightMargin: 24 + 16
                    visible: countHeader.workspace.showsCodexLimit
                    text: Localized.text("Codex 最多 500 条")
                    font.pixelSize: 12
                    color: LuneTheme.secondary
                    HoverHandler { id: limitHover }
                    PlainToolTip {
                        shown: limitHover.hovered
                        text: Localized.text("Codex 最多载入最近 500 条未归档对话，搜索与筛选仅包含已载入内容")
                    }
                }
            }

            delegate: ActivitySessionRow {
                id: sessionRow
                x: 24
                width: ListView.view.width - 48
                workspace: ListView.view.model
                store: sessionRow.workspace.store
            }
            displaced: Transition {
                NumberAnimation { properties: "y"; duration: workspaceModel.animationDuration; easing.type: Easing.InOutQuad }
            }

            footer: ColumnLayout {
                id: emptyFooter
                readonly property SessionWorkspaceModel workspace: ListView.view.model
                width: ListView.view.width
                visible: emptyFooter.workspace.isEmpty
                height: visible ? implicitHeight : 0
                spacing: 8
                EmptyState {
                    objectName: "emptyState"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 240
                    icon: "waveform"
                    title: emptyFooter.workspace.emptyTitle
                    detail: emptyFooter.workspace.emptyDetail
                }
                LuneButton {
                    objectName: "connectButton"
                    Layout.alignment: Qt.AlignHCenter
                    visible: emptyFooter.workspace.showsConnectButton
                    text: Localized.text("连接 Agent")
                    onClicked: emptyFooter.workspace.connectAgents()
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Panel

// The opened panel below the grid: the runtime recovery row while needed, then one scrollable
// content area showing what PanelPagesModel chose.
ColumnLayout {
    id: pages

    required property CompactPanelModel panel

    spacing: 0

    PanelPagesModel {
        id: content

        panel: pages.panel
    }

    RuntimeRecoveryRow {
        Layout.fillWidth: true
        Layout.minimumHeight: 36
        Layout.leftMargin: 30
        Layout.rightMargin: 30
        Layout.topMargin: 8
        panel: pages.panel
    }

    ScrollView {
        id: scroller

        objectName: "panelContent"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.leftMargin: 26
        Layout.rightMargin: 26
        Layout.topMargin: 6
        Layout.bottomMargin: 10
        clip: true
        contentWidth: availableWidth

        Loader {
            width: scroller.availableWidth
            sourceComponent: {
                switch (content.kind) {
                case "provider": return providerDetail
                case "concurrent": return concurrentCards
                case "focused": return focusedDetail
                case "usage": return usageSummary
                case "continuity": return continuityList
                }
                return sessionsList
            }
        }
    }

    Component {
        id: providerDetail

        Item {
            implicitHeight: provider.implicitHeight + 8

            ProviderDetailView {
                id: provider

                x: 9
                y: 4
                width: parent.width - 18
                // Not bound: bound components fail in the loaders that show them; qmllint cannot see the
                // ids of this file in the component's scope.
                pages: content // qmllint disable unqualified
            }
        }
    }

    Component {
        id: concurrentCards

        Column {
            spacing: 14

            Repeater {
                // Not bound: bound components fail in the loaders that show them; qmllint cannot see the
                // ids of this file in the component's scope.
                model: content.taskIDs // qmllint disable unqualified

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
                        // Not bound: bound components fail in the loaders that show them; qmllint cannot see the
                        // ids of this file in the component's scope.
                        panel: pages.panel // qmllint disable unqualified
                        taskID: taskCard.modelData
                    }
                }
            }
        }
    }

    Component {
        id: focusedDetail

        Item {
            implicitHeight: focused.implicitHeight + 5

            TaskDetailView {
                id: focused

                x: 10
                y: 5
                width: parent.width - 20
                // Not bound: bound components fail in the loaders that show them; qmllint cannot see the
                // ids of this file in the component's scope.
                panel: pages.panel // qmllint disable unqualified
                taskID: content.focusedTaskID // qmllint disable unqualified
            }
        }
    }

    Component {
        id: usageSummary

        Item {
            implicitHeight: usage.implicitHeight + 6

            UsageSummaryView {
                id: usage

                y: 6
                width: parent.width
                // Not bound: bound components fail in the loaders that show them; qmllint cannot see the
                // ids of this file in the component's scope.
                panel: pages.panel // qmllint disable unqualified
            }
        }
    }

    Component {
        id: continuityList

        // Sized by its wrapper, as a layout the loader only widens keeps its children at their
        // implicit widths, against the left edge.
        Item {
            implicitHeight: continuity.implicitHeight

            ContinuityListView {
                id: continuity

                width: parent.width
                // Not bound: bound components fail in the loaders that show them; qmllint cannot see the
                // ids of this file in the component's scope.
                panel: pages.panel // qmllint disable unqualified
            }
        }
    }

    Component {
        id: sessionsList

        Item {
            implicitHeight: sessions.implicitHeight

            SessionsListView {
                id: sessions

                width: parent.width
                // Not bound: bound components fail in the loaders that show them; qmllint cannot see the
                // ids of this file in the component's scope.
                panel: pages.panel // qmllint disable unqualified
                pages: content // qmllint disable unqualified
            }
        }
    }
}

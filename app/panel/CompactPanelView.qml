import QtQuick
import QtQuick.Shapes
import Ferrolune.Design
import Ferrolune.Panel

// The panel's content: the notch body showing the phase of the moment, and the dock below it
// while opened. The window that hosts it connects the four requests and sizes itself from
// heightMeasured; the views of the opened panel fill the slots.
Item {
    id: view

    property alias model: panelModel
    // Slots: the header, the hover card, the opened pages and the dock.
    property Component header: PanelHeaderView {
        panel: panelModel
        preview: panelModel.phase === LuneCompactPhase.Preview
    }
    property Component hoverPreview: HoverPreviewCard {
        panel: panelModel
    }
    property Component pages: PanelPagesView {
        panel: panelModel
    }
    property Component dock: PanelDockView {
        panel: panelModel
    }

    signal toggleRequested()
    signal collapseRequested()
    signal openRequested()
    signal heightMeasured(int phase, int revision, real height)

    readonly property real expansion: panelModel.phase === LuneCompactPhase.Resident ? 0 : 1
    readonly property real bodyHeight: panelModel.phase === LuneCompactPhase.Expanded
                                       ? Math.max(0, panelModel.desiredHeight - 56) : panelModel.desiredHeight

    focus: true
    Keys.onEscapePressed: panelModel.dismissOneLevel()
    Component.onCompleted: panelModel.appear()

    CompactPanelModel {
        id: panelModel

        onToggleRequested: view.toggleRequested()
        onCollapseRequested: view.collapseRequested()
        onOpenRequested: view.openRequested()
        onHeightMeasured: (phase, revision, height) => view.heightMeasured(phase, revision, height)
    }

    NotchContour {
        id: contour

        width: view.width
        height: view.bodyHeight
        expansion: view.contourExpansion
    }

    property real contourExpansion: expansion
    Behavior on contourExpansion {
        enabled: panelModel.animated
        NumberAnimation { duration: 350; easing.type: Easing.InOutQuad }
    }

    Item {
        id: body

        width: view.width
        height: view.bodyHeight

        Shape {
            anchors.fill: parent

            ShapePath {
                // The surface's own colour; its sheen would need a mask Qt 6.4 lacks without Qt5Compat.
                fillColor: Lune.opaque ? LuneTheme.surface
                                       : LuneTheme.faded(LuneTheme.surface, LuneAppSettings.glassDepth)
                strokeColor: "transparent"
                PathPolyline { path: contour.points }
            }
        }

        Loader {
            anchors.fill: parent
            active: panelModel.phase === LuneCompactPhase.Resident
            opacity: active ? 1 : 0
            Behavior on opacity { enabled: panelModel.animated; NumberAnimation { duration: 200 } }
            sourceComponent: ResidentStripView { model: panelModel }
        }

        Column {
            anchors.fill: parent
            visible: panelModel.phase !== LuneCompactPhase.Resident
            spacing: 0

            Item { width: parent.width; height: panelModel.topInset }
            Loader {
                width: parent.width
                sourceComponent: view.header
            }
            AgentPanelOverviewView {
                x: 30
                width: parent.width - 60
                model: panelModel
            }
            // Below the grid, so that a card it covers before the column has laid it out
            // still takes the click.
            Loader {
                width: parent.width
                z: -1
                active: panelModel.phase === LuneCompactPhase.Preview
                sourceComponent: view.hoverPreview
            }
            Loader {
                width: parent.width
                z: -1
                height: Math.max(0, body.height - y)
                active: panelModel.phase === LuneCompactPhase.Expanded
                sourceComponent: view.pages
            }
        }

        Shape {
            anchors.fill: parent

            ShapePath {
                fillColor: "transparent"
                strokeColor: Qt.rgba(1, 1, 1, 0.18)
                strokeWidth: 0.8
                PathPolyline { path: contour.points }
            }
        }
    }

    // The dock fades in and out with the opened phase.
    Loader {
        anchors.top: body.bottom
        anchors.topMargin: 8
        width: parent.width
        opacity: panelModel.phase === LuneCompactPhase.Expanded ? 1 : 0
        active: panelModel.phase === LuneCompactPhase.Expanded || opacity > 0
        sourceComponent: view.dock

        Behavior on opacity {
            enabled: panelModel.animated
            NumberAnimation { duration: 350; easing.type: Easing.InOutQuad }
        }
    }
}

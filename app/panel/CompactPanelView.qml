import QtQuick
import QtQuick.Shapes
import Ferrolune.Design
import Ferrolune.Panel

// The panel's content: the notch body showing the phase of the moment, and the dock below it
// while opened. The window that hosts it connects the four requests and sizes itself from
// heightMeasured; the views of the opened panel fill the slots.
Item {
    id: view

    // Made and fed by whoever hosts the panel.
    required property CompactPanelModel model
    // Slots: the header, the hover card, the opened pages and the dock.
    property Component header: PanelHeaderView {
        // The slot components are loaded by the views that show them, so they cannot be bound
        // to this file; qmllint cannot see that `view` is in their scope.
        panel: view.model // qmllint disable unqualified
        preview: view.model.phase === LuneCompactPhase.Preview // qmllint disable unqualified
    }
    property Component hoverPreview: HoverPreviewCard {
        panel: view.model // qmllint disable unqualified
    }
    property Component pages: PanelPagesView {
        panel: view.model // qmllint disable unqualified
    }
    property Component dock: PanelDockView {
        panel: view.model // qmllint disable unqualified
    }

    signal toggleRequested()
    signal collapseRequested()
    signal openRequested()
    signal heightMeasured(int phase, int revision, real height)

    readonly property real expansion: view.model.phase === LuneCompactPhase.Resident ? 0 : 1
    // Where the dock's row begins; the pages end there.
    readonly property real dockTop: view.model.phase === LuneCompactPhase.Expanded
                                    ? Math.max(0, view.model.desiredHeight - 56) : view.model.desiredHeight
    // Without a compositor the body reaches round the dock: no clear band between them.
    readonly property real bodyHeight: view.model.composited ? view.dockTop : view.model.desiredHeight

    // What the shown views need, whatever their size now: the window's height follows it.
    readonly property real cardHeight: cardLoader.item ? (cardLoader.item as Item).implicitHeight : 0
    readonly property real pagesHeight: pagesLoader.item ? (pagesLoader.item as Item).implicitHeight : 0
    onCardHeightChanged: view.model.measureCard(view.cardHeight)
    onPagesHeightChanged: view.model.measurePages(view.pagesHeight)

    focus: true
    Keys.onEscapePressed: view.model.dismissOneLevel()
    Component.onCompleted: {
        view.model.measureCard(view.cardHeight)
        view.model.measurePages(view.pagesHeight)
        view.model.appear()
    }

    Connections {
        target: view.model

        function onToggleRequested() { view.toggleRequested() }
        function onCollapseRequested() { view.collapseRequested() }
        function onOpenRequested() { view.openRequested() }
        function onHeightMeasured(phase, revision, height) { view.heightMeasured(phase, revision, height) }
    }

    NotchContour {
        id: contour

        width: view.width
        height: view.bodyHeight
        expansion: view.contourExpansion
    }

    property real contourExpansion: expansion
    Behavior on contourExpansion {
        enabled: view.model.animated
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
            active: view.model.phase === LuneCompactPhase.Resident
            opacity: active ? 1 : 0
            Behavior on opacity { enabled: view.model.animated; NumberAnimation { duration: 200 } }
            // Not bound, like the slots above; qmllint cannot see `view` in this component's scope.
            sourceComponent: ResidentStripView { model: view.model } // qmllint disable unqualified
        }

        Column {
            anchors.fill: parent
            visible: view.model.phase !== LuneCompactPhase.Resident
            spacing: 0

            Item { width: parent.width; height: view.model.topInset }
            Loader {
                width: parent.width
                sourceComponent: view.header
            }
            AgentPanelOverviewView {
                x: 30
                width: parent.width - 60
                model: view.model
            }
            // Below the grid, so that a card it covers before the column has laid it out
            // still takes the click.
            // Invisible while inactive, so that the height a card had does not stay in the column.
            Loader {
                id: cardLoader

                width: parent.width
                z: -1
                active: view.model.phase === LuneCompactPhase.Preview
                visible: active
                sourceComponent: view.hoverPreview
            }
            Loader {
                id: pagesLoader

                width: parent.width
                z: -1
                height: Math.max(0, view.dockTop - y)
                active: view.model.phase === LuneCompactPhase.Expanded
                visible: active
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
        y: view.dockTop + 8
        width: parent.width
        opacity: view.model.phase === LuneCompactPhase.Expanded ? 1 : 0
        active: view.model.phase === LuneCompactPhase.Expanded || opacity > 0
        sourceComponent: view.dock

        Behavior on opacity {
            enabled: view.model.animated
            NumberAnimation { duration: 350; easing.type: Easing.InOutQuad }
        }
    }
}

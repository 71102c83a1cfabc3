import QtQuick
import QtQuick.Shapes
import Ferrolune.Design
import Ferrolune.Panel

// The panel's content: the notch body showing the phase of the moment, and the dock below it
// while opened. The window that hosts it connects the four requests and sizes itself from
// heightMeasured. The header, the hover card, the opened pages and the dock each take the model.
Item {
    id: view

    // Made and fed by whoever hosts the panel.
    required property CompactPanelModel model
    signal toggleRequested()
    signal collapseRequested()
    signal openRequested()
    signal heightMeasured(int phase, int revision, real height)

    readonly property real expansion: view.model.phase === LuneCompactPhase.Resident ? 0 : 1
    // The opened window's height while its host holds it with the pointer on the dock; 0 when
    // the window follows the content's height.
    property real heldHeight: 0
    readonly property real shownHeight: view.model.phase === LuneCompactPhase.Expanded && view.heldHeight > 0
                                        ? view.heldHeight : view.model.desiredHeight
    // Where the dock's row begins; the pages end there.
    readonly property real dockTop: view.model.phase === LuneCompactPhase.Expanded
                                    ? Math.max(0, view.shownHeight - 56) : view.shownHeight
    // Without a compositor the body reaches round the dock: no clear band between them.
    readonly property real bodyHeight: view.model.composited ? view.dockTop : view.shownHeight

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

        LuneViewLoader {
            anchors.fill: parent
            active: view.model.phase === LuneCompactPhase.Resident
            opacity: active ? 1 : 0
            Behavior on opacity { enabled: view.model.animated; NumberAnimation { duration: 200 } }
            file: Qt.resolvedUrl("ResidentStripView.qml")
            properties: ({ "model": view.model })
        }

        Column {
            anchors.fill: parent
            visible: view.model.phase !== LuneCompactPhase.Resident
            spacing: 0

            Item { width: parent.width; height: view.model.topInset }
            LuneViewLoader {
                width: parent.width
                file: Qt.resolvedUrl("PanelHeaderView.qml")
                properties: ({ "panel": view.model, "preview": view.model.phase === LuneCompactPhase.Preview })
            }
            AgentPanelOverviewView {
                x: 30
                width: parent.width - 60
                model: view.model
            }
            // Below the grid, so that a card it covers before the column has laid it out
            // still takes the click.
            // Invisible while inactive, so that the height a card had does not stay in the column.
            LuneViewLoader {
                id: cardLoader

                width: parent.width
                z: -1
                active: view.model.phase === LuneCompactPhase.Preview
                visible: active
                file: Qt.resolvedUrl("HoverPreviewCard.qml")
                properties: ({ "panel": view.model })
            }
            LuneViewLoader {
                id: pagesLoader

                width: parent.width
                z: -1
                height: Math.max(0, view.dockTop - y)
                active: view.model.phase === LuneCompactPhase.Expanded
                visible: active
                file: Qt.resolvedUrl("PanelPagesView.qml")
                properties: ({ "panel": view.model })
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
    LuneViewLoader {
        y: view.dockTop + 8
        width: parent.width
        opacity: view.model.phase === LuneCompactPhase.Expanded ? 1 : 0
        active: view.model.phase === LuneCompactPhase.Expanded || opacity > 0
        file: Qt.resolvedUrl("PanelDockView.qml")
        properties: ({ "panel": view.model })

        Behavior on opacity {
            enabled: view.model.animated
            NumberAnimation { duration: 350; easing.type: Easing.InOutQuad }
        }
    }
}

import QtQuick
import QtQuick.Controls
import Ferrolune.Design

// A tooltip that shows its text literally (ToolTip would read it as rich text), in the theme's
// colours. It opens beside the pointer, inside the window: just under the pointer, so it covers
// neither the control it explains nor what lies above it (a list's tabs over its first row), or
// just above it where the window ends below. It closes once the pointer is no longer over that
// control: the pointer left, the control moved (a list scrolled, a row grew, the page changed
// under a resting pointer), or the control was hidden. Long texts wrap at a readable width
// instead of running to the window's edge.
ToolTip {
    id: tip

    width: Math.min(implicitWidth, 360)

    // Whether the caller would show the tip (its control hovered): it shows while its control is
    // in a window. A tip asked to open as its control leaves the window (a page unloaded under a
    // resting pointer) would find none to open in.
    property bool shown: false
    // How long the pointer rests on the control before the tip opens, in milliseconds. Counted
    // here rather than by the tip's own delay: a page being unloaded stops its bindings at once
    // and its window a moment later, and the tip's own timer would then open it with no window.
    property int openDelay: 0
    property bool rested: false
    onShownChanged: rested = false
    visible: shown && (rested || openDelay <= 0) && tip.parent !== null && tip.parent.Window.window !== null

    Timer {
        interval: tip.openDelay
        running: tip.shown && !tip.rested && tip.openDelay > 0
        onTriggered: tip.rested = true
    }

    readonly property bool ownerShown: tip.parent !== null && tip.parent.visible
    // Whether the pointer is over the control the tip explains; Qt keeps it current when the
    // control moves under a resting pointer too.
    property HoverHandler pointer: null
    readonly property bool pointerOver: pointer !== null && pointer.hovered
    // The pointer as the tip opened, and the control then, in the window's coordinates.
    property point pointerAt: Qt.point(0, 0)
    property point ownerAt: Qt.point(0, 0)
    // The window's content, which tips are placed in.
    readonly property Item stage: tip.parent ? tip.parent.Window.contentItem : null

    onOwnerShownChanged: {
        if (!ownerShown)
            tip.close();
    }
    onPointerOverChanged: {
        if (!pointerOver)
            tip.close();
    }
    // Placed once, by the pointer as it opens: a tip that followed the pointer would slide over
    // what the user reads. Qt would flip a tip that does not fit around its control, far from
    // the pointer, so it is kept inside the window here.
    function place() {
        if (!tip.stage)
            return;
        const edge = Math.max(tip.margins, 0);
        const x = Math.max(edge, Math.min(tip.pointerAt.x, tip.stage.width - edge - tip.width));
        let y = tip.pointerAt.y + 20;
        if (y + tip.height > tip.stage.height - edge)
            y = tip.pointerAt.y - 6 - tip.height;
        const local = tip.parent.mapFromItem(tip.stage, x, Math.max(edge, y));
        tip.x = local.x;
        tip.y = local.y;
    }
    onAboutToShow: {
        if (!pointer || !tip.stage)
            return;
        pointerAt = pointer.point.scenePosition;
        ownerAt = tip.parent.mapToItem(tip.stage, 0, 0);
        place();
    }
    onWidthChanged: if (tip.visible) place()
    onHeightChanged: if (tip.visible) place()
    onOpened: {
        if (!pointerOver)
            tip.close();
    }
    // Qt moves an open tip with its control; a control that moved leaves the pointer behind.
    Connections {
        target: tip.visible ? tip.background.parent : null

        function onXChanged() { tip.closeIfOwnerMoved(); }
        function onYChanged() { tip.closeIfOwnerMoved(); }
    }
    function closeIfOwnerMoved() {
        if (!tip.parent || !tip.stage)
            return;
        const at = tip.parent.mapToItem(tip.stage, 0, 0);
        if (Math.abs(at.x - ownerAt.x) > 0.5 || Math.abs(at.y - ownerAt.y) > 0.5)
            tip.close();
    }

    // Made apart and then handed to the control: a handler declared here would belong to the
    // tip's own content.
    function watchOwner() {
        if (pointer)
            pointer.destroy();
        pointer = null;
        if (!tip.parent)
            return;
        const made = pointerComponent.createObject(null);
        made.parent = tip.parent;
        pointer = made;
    }
    onParentChanged: watchOwner()
    Component.onCompleted: watchOwner()
    Component.onDestruction: {
        if (pointer)
            pointer.destroy();
    }

    Component {
        id: pointerComponent

        HoverHandler {}
    }

    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: LuneTheme.text
        font: tip.font
    }

    // Opaque: glass colours are translucent, and the page under the tip would show through.
    background: Rectangle {
        radius: 6
        color: Qt.rgba(LuneTheme.background.r, LuneTheme.background.g, LuneTheme.background.b, 1)
        border.width: 0.7
        border.color: LuneTheme.faded(LuneTheme.secondary, 0.35)
    }
}

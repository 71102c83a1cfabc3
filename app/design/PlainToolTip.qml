import QtQuick
import QtQuick.Controls
import Ferrolune.Design

// A tooltip that shows its text literally (ToolTip would read it as rich text), in the theme's
// colours. It opens just under the pointer, so it covers neither the control it explains nor
// what lies above it (a list's tabs over its first row), and it closes once the pointer is no
// longer over that control: the pointer left, the control moved away under a resting pointer
// (a list scrolled, a row grew), or the control was hidden. Long texts wrap at a readable width
// instead of running to the window's edge.
ToolTip {
    id: tip

    width: Math.min(implicitWidth, 360)

    readonly property bool ownerShown: tip.parent !== null && tip.parent.visible
    // Whether the pointer is over the control the tip explains; Qt keeps it current when the
    // control moves under a resting pointer too.
    property HoverHandler pointer: null
    readonly property bool pointerOver: pointer !== null && pointer.hovered

    onOwnerShownChanged: {
        if (!ownerShown)
            tip.close();
    }
    onPointerOverChanged: {
        if (!pointerOver)
            tip.close();
    }
    // Placed once, where the pointer is as it opens: a tip that followed the pointer would
    // slide over what the user reads.
    onAboutToShow: {
        if (!pointer)
            return;
        const at = pointer.point.position;
        tip.x = at.x;
        tip.y = at.y + 20;
    }
    onOpened: {
        if (!pointerOver)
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

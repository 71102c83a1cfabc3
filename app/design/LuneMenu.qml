import QtQuick
import QtQuick.Templates as T
import Ferrolune.Design

// The application's menu: a raised surface with a hairline border; its items are LuneMenuItem.
T.Menu {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    margins: 0
    padding: 4
    overlap: 1

    delegate: LuneMenuItem {}

    contentItem: LuneListView {
        implicitHeight: contentHeight
        model: control.contentModel
        interactive: Window.window ? contentHeight + control.topPadding + control.bottomPadding > Window.window.height : false
        clip: true
        currentIndex: control.currentIndex
    }

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 32
        radius: 8
        // Opaque even under glass: what lies below must not show through.
        color: Lune.opaque ? LuneTheme.surface : (Lune.dark ? "#2B2D31" : "#FFFFFF")
        border.width: 1
        border.color: LuneTheme.faded(LuneTheme.secondary, 0.3)
    }
}

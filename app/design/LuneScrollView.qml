import QtQuick
import QtQuick.Controls

// A page that scrolls up and down with the application's bar, drawn whenever the page is cut;
// its content takes `contentWidth` (the width less the bar's room) and never scrolls sideways.
ScrollView {
    id: control

    // The bar's name, for a view whose tests look for it.
    property alias barName: bar.objectName

    contentWidth: availableWidth - bar.room
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
    // Never drawn, but named: assistive technology lists it.
    Binding {
        target: control.ScrollBar.horizontal
        property: "Accessible.name"
        value: Localized.text("水平滚动条")
    }
    ScrollBar.vertical: LuneScrollBar {
        id: bar

        parent: control
        x: control.mirrored ? 0 : control.width - width
        y: control.topPadding
        height: control.availableHeight
    }
}

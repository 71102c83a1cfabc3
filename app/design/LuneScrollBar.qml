import QtQuick
import QtQuick.Controls
import Ferrolune.Design

// A scroll bar drawn whenever its content is cut and hidden otherwise: the style draws a bar
// that is merely needed only while it scrolls, and a cut list must say there is more.
ScrollBar {
    // What the scrolled content keeps free beside the bar while it is drawn, so the bar never
    // lies over what it scrolls.
    readonly property real room: policy === ScrollBar.AlwaysOn
                                 ? (orientation === Qt.Vertical ? width : height) + 4 : 0

    policy: size < 1 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    Accessible.name: orientation === Qt.Horizontal ? Localized.text("水平滚动条") : Localized.text("垂直滚动条")
}

import QtQuick
import QtQuick.Controls

// A scroll bar drawn whenever its content is cut and hidden otherwise: the style draws a bar
// that is merely needed only while it scrolls, and a cut list must say there is more.
ScrollBar {
    policy: size < 1 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
}

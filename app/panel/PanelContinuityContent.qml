import QtQuick
import Ferrolune.Panel

// The pick-up-later list in the opened panel. Sized by its wrapper, as a layout the loader
// only widens keeps its children at their implicit widths, against the left edge.
Item {
    id: content

    required property CompactPanelModel panel
    required property PanelPagesModel pages

    implicitHeight: continuity.implicitHeight

    ContinuityListView {
        id: continuity

        width: parent.width
        panel: content.panel
    }
}

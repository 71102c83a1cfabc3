import QtQuick
import Ferrolune.Panel

// The usage summary in the opened panel.
Item {
    id: content

    required property CompactPanelModel panel
    required property PanelPagesModel pages

    implicitHeight: usage.implicitHeight + 6

    UsageSummaryView {
        id: usage

        y: 6
        width: parent.width
        panel: content.panel
    }
}

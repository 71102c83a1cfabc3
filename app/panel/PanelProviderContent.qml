import QtQuick
import Ferrolune.Panel

// One agent's detail in the opened panel.
Item {
    id: content

    required property CompactPanelModel panel
    required property PanelPagesModel pages

    implicitHeight: provider.implicitHeight + 8

    ProviderDetailView {
        id: provider

        x: 9
        y: 4
        width: parent.width - 18
        pages: content.pages
    }
}

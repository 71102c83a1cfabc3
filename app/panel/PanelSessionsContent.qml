import QtQuick
import Ferrolune.Panel

// The session list in the opened panel.
Item {
    id: content

    required property CompactPanelModel panel
    required property PanelPagesModel pages

    implicitHeight: sessions.implicitHeight

    SessionsListView {
        id: sessions

        width: parent.width
        panel: content.panel
        pages: content.pages
    }
}

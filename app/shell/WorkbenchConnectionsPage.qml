import QtQuick
import Ferrolune.Connections
import Ferrolune.Harness

// The connections page over the window's services: titled in the page area; untitled in the
// settings window, where a confirmed import closes the sheet.
Item {
    id: page

    // The workbench window, which holds the services the page is built over.
    required property Workbench host
    property bool dismissible: false

    DeepSeekHarnessConnectionForm {
        id: harness

        store: page.host.store
    }

    ConnectionsView {
        anchors.fill: parent
        anchors.leftMargin: page.dismissible ? 0 : 24
        anchors.rightMargin: page.dismissible ? 0 : 24
        store: page.host.store
        titled: !page.dismissible
        harnessForm: harness
        harnessView: page.host.harnessSection
        openCodeView: page.host.openCodeSection
        conversationFileView: page.host.conversationFileSection
        onDismissRequested: if (page.dismissible) page.host.closeSettings()
    }
}

import QtQuick
import Ferrolune.Connections
import Ferrolune.Harness

// The getting-started guide over the window's services.
Item {
    id: page

    // The workbench window, which holds the services the page is built over.
    required property Workbench host

    DeepSeekHarnessConnectionForm {
        id: harness

        store: page.host.store
    }

    GettingStartedView {
        anchors.fill: parent
        store: page.host.store
        harnessForm: harness
        harnessView: page.host.harnessSection
        openCodeView: page.host.openCodeSection
        onShowCompact: page.host.menu.toggleCompactPanel()
    }
}

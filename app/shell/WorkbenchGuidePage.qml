import QtQuick
import Ferrolune.Connections
import Ferrolune.Harness

// The getting-started guide over the window's services.
Item {
    id: page

    // The workbench window (a var: typing it would make the two files depend on each other).
    required property var host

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

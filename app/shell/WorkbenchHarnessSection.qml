import QtQuick
import Ferrolune.Harness
import Ferrolune.Workbench

// The dsh service section of its connection card, over the workbench's store; the card sets
// what its directory and runtime are and hears when the directory is to be enabled.
DeepSeekHarnessServiceConnectionView {
    id: section

    required property WorkbenchStore store
    property bool directoryEnabled: false
    property bool runtimePaused: false

    signal enableDirectoryRequested

    form: DeepSeekHarnessConnectionForm {
        store: section.store
        directoryEnabled: section.directoryEnabled
        runtimePaused: section.runtimePaused
        onEnableDirectoryRequested: section.enableDirectoryRequested()
    }
}

import QtQuick
import Ferrolune.Harness
import Ferrolune.Workbench

// The dsh service section of its connection card, over the workbench's store.
DeepSeekHarnessServiceConnectionView {
    id: section

    required property WorkbenchStore store

    form: DeepSeekHarnessConnectionForm {
        store: section.store
    }
}

import QtQuick
import Ferrolune.Workbench

// Shows what the page table names for one area: its view, loaded over the store, or the
// component that fills its slot; the placeholder when neither is there.
Loader {
    id: loader

    required property WorkbenchStore store
    // The view's file; empty for a slot or a placeholder.
    required property url viewUrl
    required property Component slotComponent
    required property Component placeholder

    function show() {
        if (String(viewUrl) !== "")
            setSource(viewUrl, { "store": loader.store })
        else
            sourceComponent = slotComponent ? slotComponent : placeholder
    }

    onViewUrlChanged: show()
    onSlotComponentChanged: show()
    Component.onCompleted: show()
}

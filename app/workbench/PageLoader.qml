import QtQuick
import Ferrolune.Design

// Shows what the page table names for one area: its view, created with the inputs it names;
// the placeholder while the view is missing or one of its inputs is not there yet.
Loader {
    id: loader

    // The view's file; empty for the placeholder.
    required property url viewUrl
    // The view's properties, each named to one of `inputs` (from the page table).
    required property var viewInputs
    // What the page area can give a view, by name.
    required property var inputs
    property string placeholderTitle
    property color placeholderColor: LuneTheme.background

    // Every input the view names is there.
    readonly property bool ready: Object.keys(viewInputs).every(property => {
        const value = inputs[viewInputs[property]]
        return value !== undefined && value !== null
    })

    function showPlaceholder() {
        if (String(source) === String(Qt.resolvedUrl("PendingPage.qml")))
            return
        setSource(Qt.resolvedUrl("PendingPage.qml"), {
            "title": Qt.binding(() => loader.placeholderTitle),
            "color": Qt.binding(() => loader.placeholderColor)
        })
    }

    function show() {
        if (String(viewUrl) === "" || !ready) {
            showPlaceholder()
            return
        }
        // The same view keeps its item: its properties follow by their bindings.
        if (String(source) === String(viewUrl) && status !== Loader.Error)
            return
        const properties = {}
        for (const property of Object.keys(viewInputs)) {
            const input = viewInputs[property]
            properties[property] = Qt.binding(() => loader.inputs[input])
        }
        setSource(viewUrl, properties)
    }

    onViewUrlChanged: show()
    onReadyChanged: show()
    // A view whose module this program lacks shows the placeholder.
    onStatusChanged: if (status === Loader.Error) showPlaceholder()
    Component.onCompleted: show()
}

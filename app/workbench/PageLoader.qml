import QtQuick
import Ferrolune.Design
import Ferrolune.Workbench

// Shows what the routing table names for one area: its view, created with the inputs it names;
// the placeholder while the view is missing or one of its inputs is not there yet.
Loader {
    id: loader

    // The view's file (empty for the placeholder) and its properties, each named to one of
    // `inputs`, from the routing table.
    required property workbenchPageView page
    // What the page area can give a view, by name.
    required property var inputs
    property string placeholderTitle
    property color placeholderColor: LuneTheme.background

    readonly property url file: loader.page.file
    readonly property bool ready: loader.hasInputs(loader.page)

    // Every input the page's view names is there.
    function hasInputs(page) {
        return Object.keys(page.inputs).every(property => {
            const value = loader.inputs[page.inputs[property]]
            return value !== undefined && value !== null
        })
    }

    function showPlaceholder() {
        if (String(loader.source) === String(Qt.resolvedUrl("PendingPage.qml")))
            return
        loader.setSource(Qt.resolvedUrl("PendingPage.qml"), {
            "title": Qt.binding(() => loader.placeholderTitle),
            "color": Qt.binding(() => loader.placeholderColor)
        })
    }

    function show() {
        // Read together, so the file never meets another page's inputs.
        const page = loader.page
        const file = page.file
        if (String(file) === "" || !loader.hasInputs(page)) {
            loader.showPlaceholder()
            return
        }
        // The same view keeps its item: its properties follow by their bindings.
        if (String(loader.source) === String(file) && loader.status !== Loader.Error)
            return
        const properties = {}
        for (const property of Object.keys(page.inputs)) {
            const input = page.inputs[property]
            properties[property] = Qt.binding(() => loader.inputs[input])
        }
        loader.setSource(file, properties)
    }

    onFileChanged: show()
    onReadyChanged: show()
    // A view that fails to load shows the placeholder (a missing module never gets here).
    onStatusChanged: if (status === Loader.Error) showPlaceholder()
    Component.onCompleted: show()
}

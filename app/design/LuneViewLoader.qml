import QtQuick

// Loads a view file with the properties it declares, each kept bound to `properties`: a view
// gets what it needs as required properties instead of reaching into the file that shows it.
// A view handed in from outside comes as `content`: a file with its properties in one object,
// or a Component.
Loader {
    id: loader

    // The view's file; nothing is shown while it is empty.
    property url file
    // The view's properties by name.
    property var properties: ({})
    // Instead of the two above: a LuneViewContent, { "file": url, "properties": { … } }, or a
    // Component.
    property var content: null
    // False until this loader completes. Until then a Loader only keeps what it is to show and
    // makes it when it completes, as one given a component would; the first values are all in by then.
    property bool completed: false

    function given() {
        return loader.content ? loader.content.properties ?? {} : loader.properties
    }

    // The component `content` is, or holds; none for a file.
    function component() {
        if (!loader.content)
            return null
        return typeof loader.content.createObject === "function" ? loader.content : loader.content.component ?? null
    }

    function show() {
        const component = loader.component()
        if (component) {
            if (loader.sourceComponent !== component)
                loader.sourceComponent = component
            return
        }
        const file = loader.content ? loader.content.file : loader.file
        if (!file || String(file) === "") {
            loader.source = ""
            return
        }
        // The same file keeps its view: its properties follow by their bindings.
        if (loader.completed && String(loader.source) === String(file) && loader.status !== Loader.Error)
            return
        const bound = {}
        for (const name of Object.keys(loader.given()))
            bound[name] = Qt.binding(() => loader.given()[name])
        loader.setSource(file, bound)
    }

    onFileChanged: show()
    onContentChanged: show()
    onPropertiesChanged: if (!loader.completed) show()
    Component.onCompleted: {
        loader.completed = true
        show()
    }
}

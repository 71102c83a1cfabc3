import QtQuick
import QtQuick.Controls

// Names one of the bars the style gives a scroll view by its direction, for assistive
// technology: the style's own bars carry no name.
QtObject {
    id: name

    required property Item view
    property bool horizontal: false

    readonly property Binding binding: Binding {
        property: "Accessible.name"
        value: name.horizontal ? Localized.text("水平滚动条") : Localized.text("垂直滚动条")
    }
    // Taken once the view is made: asking for a view's bar while it makes its bars loops.
    Component.onCompleted: binding.target = horizontal ? view.ScrollBar.horizontal : view.ScrollBar.vertical
}

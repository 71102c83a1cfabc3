import QtQuick
import QtQuick.Controls

// A scroll area inside a page or sheet that scrolls itself (a text area, a command's output, a
// preview list): while what it holds fits, the wheel over it goes on to the page around it; and
// its bars are named for assistive technology.
ScrollView {
    id: control

    // The style's bars, named as properties: a child would join the view's content.
    readonly property ScrollBarName verticalBarName: ScrollBarName {
        view: control
    }
    readonly property ScrollBarName horizontalBarName: ScrollBarName {
        view: control
        horizontal: true
    }
    // A scroll view takes every wheel its children leave, whether it scrolls or not.
    readonly property bool cut: contentHeight > availableHeight + 1 || contentWidth > availableWidth + 1

    wheelEnabled: cut
    readonly property Binding wheelOnlyWhenCut: Binding {
        target: control.contentItem
        property: "interactive"
        value: control.cut
    }
}

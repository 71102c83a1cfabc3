import QtQuick
import QtQuick.Templates as T

// Gives a pop-up (a dialog, a sheet) the name assistive technology announces: its title. Qt 6.4
// attaches Accessible to no Popup and hands a Dialog's title to no one, so the name goes on the
// item Qt announces as the dialog, the one that holds the pop-up's background.
Binding {
    required property T.Popup popup
    required property string title

    target: popup.background ? popup.background.parent : null
    property: "Accessible.name"
    value: title
}

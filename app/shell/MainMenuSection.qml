pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Ferrolune.Shell

// Puts the entries of one section into a menu: at its start, or after what the menu holds.
Instantiator {
    id: section

    required property T.Menu menu
    required property LuneMenuSection entries
    // Appended: the section follows entries placed before it.
    property bool appended: false

    model: entries
    onObjectAdded: (index, object) => section.appended ? section.menu.addItem(object) : section.menu.insertItem(index, object)
    onObjectRemoved: (index, object) => section.menu.removeItem(object)

    MainMenuItem {
        required property int index
        required property bool available

        enabled: available
        onTriggered: section.entries.trigger(index)
    }
}

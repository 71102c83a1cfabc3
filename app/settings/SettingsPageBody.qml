import QtQuick
import QtQuick.Controls
import Ferrolune.Design
import Ferrolune.Workbench
import Ferrolune.Settings

// The settings window's chosen page in its scroller, centred on the row the search chose.
Flickable {
    id: scroller

    required property SettingsWindowModel window
    required property LoginItemModel login
    required property WorkbenchStore store
    // What the shell hands in, where it has them.
    property var screens: []
    property LuneViewContent recorder: null
    property LuneViewContent systemBlock: null

    objectName: "pageScroller"
    // Shown while the body is taller than the sheet; it runs in the body's right margin.
    ScrollBar.vertical: LuneScrollBar {
        objectName: "bodyScrollBar"
    }
    contentHeight: pageLoader.height + 44
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    // The row the search chose, centred when it can be.
    function showTarget() {
        if (scroller.window.target === "" || !pageLoader.item)
            return
        const row = scroller.findRow(pageLoader.item, scroller.window.target)
        if (!row)
            return
        const at = row.mapToItem(scroller.contentItem, 0, 0)
        const wanted = at.y + row.height / 2 - scroller.height / 2
        scroller.contentY = Math.max(0, Math.min(wanted, scroller.contentHeight - scroller.height))
    }

    function findRow(item, id) {
        if (item["rowId"] === id)
            return item
        for (let index = 0; index < item.children.length; ++index) {
            const found = scroller.findRow(item.children[index], id)
            if (found)
                return found
        }
        return null
    }

    readonly property string wanted: scroller.window.target

    onWantedChanged: later.restart()

    // Shows the target once the page in front has laid out its rows.
    Timer {
        id: later

        interval: 0
        onTriggered: scroller.showTarget()
    }

    Loader {
        id: pageLoader

        x: 22
        y: 22
        width: scroller.width - 44
        // Each page file with the properties it declares, all of them bound to this body's.
        readonly property var pages: ({
            "options": ["OptionsPage.qml", ["window", "login"]],
            "shortcuts": ["ShortcutsPage.qml", ["window", "recorder"]],
            "advanced": ["AdvancedPage.qml", ["window"]],
            "style": ["StylePage.qml", ["window"]],
            "notch": ["NotchPage.qml", ["window"]],
            "displays": ["DisplaysPage.qml", ["window", "screens"]],
            "usage": ["UsagePage.qml", ["window"]],
            "notifications": ["NotificationsPage.qml", ["window", "store", "systemBlock"]],
            "doctor": ["DoctorPage.qml", ["window", "store"]],
            "about": ["AboutPage.qml", ["window", "store"]]
        })
        readonly property string page: scroller.window.page

        function show() {
            const [file, names] = pageLoader.pages[pageLoader.page] ?? pageLoader.pages["options"]
            const properties = {}
            for (const name of names)
                properties[name] = Qt.binding(() => scroller[name])
            setSource(Qt.resolvedUrl(file), properties)
        }

        onPageChanged: show()
        Component.onCompleted: show()
        onLoaded: later.restart()
    }
}

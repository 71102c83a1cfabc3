import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Panel

// The opened panel below the grid: the runtime recovery row while needed, then one scrollable
// content area showing what PanelPagesModel chose.
ColumnLayout {
    id: pages

    required property CompactPanelModel panel

    spacing: 0

    PanelPagesModel {
        id: content

        panel: pages.panel
    }

    RuntimeRecoveryRow {
        Layout.fillWidth: true
        Layout.minimumHeight: 36
        Layout.leftMargin: 30
        Layout.rightMargin: 30
        Layout.topMargin: 8
        panel: pages.panel
    }

    ScrollView {
        id: scroller

        // Beside the page, not over its cards' edge.
        readonly property real barRoom: ScrollBar.vertical.policy === ScrollBar.AlwaysOn
                                        ? ScrollBar.vertical.width + 4 : 0

        objectName: "panelContent"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.leftMargin: 26
        Layout.rightMargin: 26
        rightPadding: barRoom
        Layout.topMargin: 6
        Layout.bottomMargin: 10
        clip: true
        contentWidth: availableWidth
        // Whenever the page is cut (its height held under the pointer, or past the tallest
        // content area) the bar shows what is left to scroll to.
        ScrollBar.vertical.policy: ScrollBar.vertical.size < 1 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        // The style's bars, named as properties: a child would join the view's content.
        readonly property ScrollBarName verticalBarName: ScrollBarName {
            view: scroller
        }
        readonly property ScrollBarName horizontalBarName: ScrollBarName {
            view: scroller
            horizontal: true
        }

        LuneViewLoader {
            objectName: "pageContent"

            readonly property var files: ({
                "provider": "PanelProviderContent.qml",
                "concurrent": "PanelConcurrentContent.qml",
                "focused": "PanelFocusedContent.qml",
                "usage": "PanelUsageContent.qml",
                "continuity": "PanelContinuityContent.qml"
            })

            width: scroller.availableWidth
            file: Qt.resolvedUrl(files[content.kind] ?? "PanelSessionsContent.qml")
            properties: ({ "panel": pages.panel, "pages": content })
        }
    }
}

import QtQuick
import Ferrolune.Usage

// The usage page, with the official hooks' quota choice in its place.
UsageView {
    id: page

    // The workbench window, which holds the services the page is built over.
    required property Workbench host

    store: page.host.store
    quotaSelectionView: "qrc:/qt/qml/Ferrolune/Hooks/OfficialHookQuotaSelectionView.qml"
}

import QtQuick
import Ferrolune.Usage

// The usage page, with the official hooks' quota choice in its place.
UsageView {
    id: page

    // The workbench window (a var: typing it would make the two files depend on each other).
    required property var host

    store: page.host.store
    quotaSelectionView: "qrc:/qt/qml/Ferrolune/Hooks/OfficialHookQuotaSelectionView.qml"
}

import QtQuick
import Ferrolune.Workbench

// Where an agent's official-hook section stands in its connection card; empty until the
// hook connection views are placed here.
Item {
    required property WorkbenchStore store
    required property string provider
    // Claude Code's card also shows the status-line quota choice.
    property bool quota: false

    implicitWidth: 0
    implicitHeight: 0
}

import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Workbench

// The page area while every feature is off: the notice and the way to the feature settings.
Rectangle {
    id: page

    required property WorkbenchModel model
    // The view's texts by name: a map, whose keys qmllint cannot know.
    readonly property var texts: page.model.texts

    color: LuneTheme.background

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 18

        EmptyState {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 420
            icon: "switch.2"
            title: page.texts.disabledTitle
            detail: page.texts.disabledDetail
        }

        LuneButton {
            objectName: "openSettingsButton"
            Layout.alignment: Qt.AlignHCenter
            text: page.texts.openSettings
            onClicked: page.model.openFeatureSettings()
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Workbench

// The page area while every feature is off: the notice and the way to the feature settings.
Rectangle {
    id: page

    required property WorkbenchModel model

    color: LuneTheme.background

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 18

        EmptyState {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 420
            icon: "switch.2"
            title: Localized.text("选择要使用的功能")
            detail: Localized.text("从侧栏打开，或在设置中启用功能")
        }

        LuneButton {
            objectName: "openSettingsButton"
            Layout.alignment: Qt.AlignHCenter
            text: Localized.text("打开设置")
            onClicked: page.model.openFeatureSettings()
        }
    }
}

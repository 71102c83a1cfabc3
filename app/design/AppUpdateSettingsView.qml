import QtQuick
import QtQuick.Layouts
import Ferrolune.Design

// The update section of the About page: controls while updates are configured, otherwise only
// the reason they are not, otherwise nothing.
Item {
    id: root

    property AppUpdatePresentation updater: AppUpdatePresentation {}

    visible: updater.isConfigured || updater.hasError
    implicitWidth: 420
    implicitHeight: !visible ? 0 : (updater.isConfigured ? section.implicitHeight + 28 : lone.implicitHeight)

    Rectangle {
        anchors.fill: parent
        visible: root.updater.isConfigured
        radius: 12
        color: LuneTheme.faded(LuneTheme.raised, 0.3)
    }

    ColumnLayout {
        id: section

        visible: root.updater.isConfigured
        anchors.fill: parent
        anchors.margins: 14
        spacing: 10

        RowLayout {
            Layout.fillWidth: true

            Text {
                text: Localized.text("Ferrolune 更新")
                font.pixelSize: 13
                font.weight: Font.Medium
                color: LuneTheme.text
            }
            Item { Layout.fillWidth: true }
            LuneButton {
                objectName: "checkButton"
                text: Localized.text("检查更新…")
                enabled: root.updater.canCheck
                onClicked: root.updater.checkForUpdates()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Text {
                Layout.fillWidth: true
                text: dailyToggle.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: LuneTheme.text
            }
            LuneSwitch {
                id: dailyToggle

                objectName: "dailyToggle"
                text: Localized.text("每天自动检查更新")
                checked: root.updater.automaticallyChecks
                onToggled: {
                    root.updater.setAutomaticallyChecks(checked)
                    checked = Qt.binding(() => root.updater.automaticallyChecks)
                }
            }
        }

        Text {
            Layout.fillWidth: true
            text: Localized.text("安装前会询问你，可选择安装、稍后提醒或跳过此版本。")
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: LuneTheme.secondary
        }

        Text {
            objectName: "sectionError"
            Layout.fillWidth: true
            visible: root.updater.hasError
            text: root.updater.errorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: LuneTheme.amber
        }
    }

    Text {
        id: lone

        objectName: "loneError"
        visible: !root.updater.isConfigured && root.updater.hasError
        width: root.width
        text: root.updater.errorText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: LuneTheme.amber
    }
}

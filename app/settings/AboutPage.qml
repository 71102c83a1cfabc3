import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Settings
import Ferrolune.Workbench

// The name and version, the update settings and where the data is kept.
Column {
    id: page

    required property SettingsWindowModel window
    required property WorkbenchStore store
    readonly property string target: window.target

    spacing: 22

    SettingsStoreModel {
        id: about

        store: page.store
    }

    RowLayout {
        property string rowId: "about"

        spacing: 14

        LuneBrandMark {
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
        }

        Column {
            spacing: 5

            Text {
                text: "Ferrolune"
                textFormat: Text.PlainText
                font.pixelSize: 24
                font.weight: Font.DemiBold
                color: LuneTheme.text
            }

            Text {
                objectName: "versionLine"
                text: about.versionLine
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: LuneTheme.secondary
            }
        }
    }

    AppUpdateSettingsView {
        property string rowId: "updates"

        width: page.width
    }

    SettingsGroup {
        width: page.width

        SettingsInfoRow {
            title: Localized.text("数据存储")
            rowId: "storage"
            target: page.target
            value: Localized.text("本机")
        }
    }

    Column {
        width: page.width
        spacing: 6

        LuneButton {
            objectName: "openDataDirectory"
            text: Localized.text("在文件管理器中查看本机数据")
            onClicked: about.openDataDirectory()
        }

        OpenRefusalNote {
            width: parent.width
            text: about.openRefusal
        }
    }

    DisclosureGroup {
        width: page.width
        title: Localized.text("数据位置")

        TextEdit {
            objectName: "dataDirectory"
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: about.dataDirectory
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            font.pixelSize: 11
            font.family: "monospace"
            color: LuneTheme.text
            selectionColor: LuneTheme.accent
            selectedTextColor: "white"
        }
    }

    SettingsCaption {
        note: true
        text: Localized.text("使用 Qt 构建。Agent 图标属于其各自权利人。")
    }
}

import QtQuick
import QtQuick.Layouts
import Ferrolune.Design

// The alert before the interface defaults are restored, over the dimmed window.
Rectangle {
    id: alert

    signal restore()
    signal cancel()

    color: Qt.rgba(0, 0, 0, 0.35)

    // Clicks outside the box go nowhere.
    MouseArea {
        anchors.fill: parent
    }

    Rectangle {
        objectName: "resetAlert"
        Accessible.role: Accessible.Dialog
        Accessible.name: heading.text
        anchors.centerIn: parent
        width: 360
        height: box.implicitHeight + 40
        radius: 14
        color: Lune.dark ? "#2B2D31" : "#FFFFFF"
        border.width: 0.7
        border.color: LuneTheme.line

        ColumnLayout {
            id: box

            anchors.fill: parent
            anchors.margins: 20
            spacing: 12

            Text {
                id: heading

                Layout.fillWidth: true
                text: Localized.text("恢复界面默认设置？")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: LuneTheme.text
            }

            Text {
                Layout.fillWidth: true
                text: Localized.text("重置功能开关、显示与快捷键偏好。保存的对话、命令、工作区和来源授权保留。")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: LuneTheme.secondary
            }

            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 8

                LuneButton {
                    objectName: "cancelReset"
                    text: Localized.text("取消")
                    onClicked: alert.cancel()
                }

                LuneButton {
                    objectName: "confirmReset"
                    prominent: true
                    text: Localized.text("恢复")
                    onClicked: alert.restore()
                }
            }
        }
    }
}

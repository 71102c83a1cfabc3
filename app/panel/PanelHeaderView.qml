import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Panel

// The first row of the opened panel and the preview: counts, the shared quota and the controls.
Item {
    id: header

    required property CompactPanelModel panel
    property bool preview: false

    implicitHeight: 36

    PanelHeaderModel {
        id: model

        panel: header.panel
        preview: header.preview
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 35
        anchors.rightMargin: 35
        spacing: 10

        PanelIconButton {
            objectName: "headerBack"
            visible: model.showsBack
            implicitWidth: 22
            symbol: "chevron.left"
            tint: LuneTheme.text
            text: Localized.text("返回任务列表")
            help: text
            onClicked: model.back()
        }
        Text {
            objectName: "headerCount"
            text: model.countText
            textFormat: Text.PlainText
            color: LuneTheme.text
            font.pixelSize: 13
            font.weight: Font.DemiBold

            HoverHandler { id: countHover }
            PlainToolTip {
                shown: countHover.hovered
                openDelay: 600
                text: Localized.text("统计已确认正在执行的任务")
            }
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
        AbstractButton {
            id: chip

            objectName: "headerChip"
            Accessible.name: model.chipLabel + " " + model.chipValue
            // Hidden without a quota to show, and then it has nothing to say.
            Accessible.ignored: !model.showsChip
            Accessible.description: model.chipToolTip
            visible: model.showsChip
            hoverEnabled: true
            Layout.maximumWidth: header.width * 0.5
            onClicked: model.openQuota()

            contentItem: RowLayout {
                spacing: 5

                ProviderMark {
                    provider: model.chipProvider
                    size: 15
                }
                Text {
                    Layout.fillWidth: true
                    text: model.chipLabel
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: LuneTheme.secondary
                    font.pixelSize: 11
                }
                Text {
                    text: model.chipValue
                    textFormat: Text.PlainText
                    color: LuneTheme.secondary
                    font.pixelSize: 11
                }
            }

            PlainToolTip {
                shown: chip.hovered
                openDelay: 600
                text: model.chipToolTip
            }
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
        PanelIconButton {
            objectName: "headerSettings"
            symbol: "gearshape"
            text: Localized.text("连接与设置")
            help: Localized.text("连接、外观与设置")
            onClicked: model.openSettings()
        }
        PanelIconButton {
            objectName: "headerCollapse"
            symbol: "chevron.up"
            text: Localized.text("收起顶部面板")
            help: text
            onClicked: model.collapse()
        }
    }
}

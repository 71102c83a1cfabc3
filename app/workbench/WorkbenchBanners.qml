pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Workbench

// The workbench's warnings above its pages, one row each. A Column, not a layout: Qt 6.4's
// layouts read the rows a new list released.
Column {
    id: banners

    required property WorkbenchModel model

    spacing: 0

    Repeater {
        model: banners.model.banners

        Rectangle {
            id: banner

            required property string modelData
            readonly property string message: modelData

            objectName: "banner"
            width: banners.width
            implicitHeight: bannerText.implicitHeight + 24
            color: LuneTheme.faded(LuneTheme.amber, 0.08)

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                spacing: 8

                LuneSymbol {
                    Layout.preferredWidth: 14
                    Layout.preferredHeight: 14
                    name: "exclamationmark.triangle"
                    color: LuneTheme.amber
                }

                Text {
                    id: bannerText
                    objectName: "bannerText"
                    Layout.fillWidth: true
                    text: banner.message
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: LuneTheme.amber
                }
            }
        }
    }
}

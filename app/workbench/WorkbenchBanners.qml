pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Workbench

// The workbench's warnings above its pages, one row each.
ColumnLayout {
    id: banners

    required property WorkbenchModel model

    spacing: 0

    // By count, so new texts update the rows in place: rows made anew while a layout measures
    // them leave it holding destroyed items.
    Repeater {
        model: banners.model.banners.length

        Rectangle {
            id: banner

            required property int index
            readonly property string message: banners.model.banners[index] ?? ""

            objectName: "banner"
            Layout.fillWidth: true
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

import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Panel

// The preview's busy agents, one row each.
Column {
    id: row

    // Every row takes the preview and its task (see HoverPreviewTask).
    required property HoverPreviewModel preview
    required property TaskViewModel task

    spacing: 12

    Repeater {
        model: row.preview.rows

        delegate: RowLayout {
            id: providerRow

            required property var modelData

            objectName: "previewProvider-" + modelData.provider
            width: parent ? parent.width : 0
            height: 48
            spacing: 10

            ProviderMark {
                provider: providerRow.modelData.provider
                size: 25
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4

                RowLayout {
                    spacing: 8

                    Text {
                        text: providerRow.modelData.name
                        textFormat: Text.PlainText
                        color: LuneTheme.text
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                    }
                    Text {
                        text: providerRow.modelData.countText
                        textFormat: Text.PlainText
                        color: LuneTheme.mint
                        font.pixelSize: 11
                    }
                }
                Text {
                    objectName: "previewTitle"
                    Layout.fillWidth: true
                    text: providerRow.modelData.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: LuneTheme.secondary
                    font.pixelSize: 12
                }
            }
            LiveActivityIndicator {
                active: true
            }
        }
    }
}

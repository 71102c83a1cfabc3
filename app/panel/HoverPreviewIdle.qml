import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Panel

// The preview's idle row: the mark, the status and the quota.
RowLayout {
    id: row

    // Every row takes the preview and its task (see HoverPreviewTask).
    required property HoverPreviewModel preview
    required property TaskViewModel task

    spacing: 12

    LuneBrandMark {
        size: 29
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 7

        Text {
            objectName: "previewStatus"
            Layout.fillWidth: true
            text: row.preview.statusText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: LuneTheme.text
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "previewQuota"
            Layout.fillWidth: true
            text: row.preview.quotaTitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: LuneTheme.secondary
            font.pixelSize: 11
        }
    }
}

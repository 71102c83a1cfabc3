import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Hooks
import Ferrolune.Workbench

// Claude Code's status-line quota: which session's sample feeds the usage, the choice when there
// are several, and the chosen sample's read time and spend windows above their limit. Empty while
// Claude Code's quota option is off.
Item {
    id: root

    required property WorkbenchStore store
    readonly property var texts: quota.texts

    visible: quota.visible
    implicitHeight: quota.visible ? column.implicitHeight + 28 : 0
    implicitWidth: 360

    OfficialHookQuotaModel {
        id: quota
        store: root.store
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: LuneTheme.faded(LuneTheme.raised, 0.3)
    }

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: 14
        spacing: 8

        Text {
            text: root.texts.title
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: LuneTheme.text
            textFormat: Text.PlainText
        }
        Text {
            visible: !quota.hasSamples
            Layout.fillWidth: true
            text: root.texts.empty
            font.pixelSize: 12
            color: LuneTheme.secondary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Text {
            visible: quota.offersChoice
            Layout.fillWidth: true
            text: root.texts.several
            font.pixelSize: 12
            color: LuneTheme.secondary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        RowLayout {
            visible: quota.offersChoice
            Layout.fillWidth: true
            spacing: 8

            Text {
                text: root.texts.picker
                font.pixelSize: 12
                color: LuneTheme.secondary
                textFormat: Text.PlainText
            }
            HookPicker {
                objectName: "samplePicker"
                Layout.fillWidth: true
                model: quota.options
                currentIndex: quota.currentIndex
                onActivated: index => quota.choose(index)
            }
        }
        Text {
            visible: quota.hasSamples
            Layout.fillWidth: true
            text: root.texts.note
            font.pixelSize: 12
            color: LuneTheme.secondary
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Text {
            objectName: "readTime"
            visible: quota.hasSamples && text.length > 0
            Layout.fillWidth: true
            text: quota.readTime
            font.pixelSize: 12
            color: LuneTheme.secondary
            textFormat: Text.PlainText
        }
        Repeater {
            model: quota.hasSamples ? quota.overLimitLines : []

            Text {
                required property string modelData

                Layout.fillWidth: true
                text: modelData
                font.pixelSize: 12
                color: LuneTheme.amber
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
        }
    }
}

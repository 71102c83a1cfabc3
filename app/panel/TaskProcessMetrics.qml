import QtQuick
import Ferrolune.Design
import Ferrolune.Panel

// What the Codex execution processes used at the last sample: scope, CPU and memory.
Row {
    id: metrics

    required property TaskViewModel task

    spacing: 10

    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: metrics.task.scopeText
        textFormat: Text.PlainText
        color: LuneTheme.muted
        font.pixelSize: 10

        HoverHandler { id: scopeHover }
        PlainToolTip {
            shown: scopeHover.hovered
            openDelay: 600
            text: metrics.task.scopeToolTip
        }
    }
    Row {
        objectName: "cpuLabel"
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        visible: metrics.task.cpuText !== ""

        LuneSymbol {
            anchors.verticalCenter: parent.verticalCenter
            width: 11
            height: 11
            name: "cpu"
            color: LuneTheme.secondary
        }
        Text {
            text: metrics.task.cpuText
            textFormat: Text.PlainText
            color: LuneTheme.secondary
            font.pixelSize: 11

            HoverHandler { id: cpuHover }
            PlainToolTip {
                shown: cpuHover.hovered
                openDelay: 600
                text: Localized.text("执行进程整体 CPU，多核合计可超过 100%")
            }
        }
    }
    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        LuneSymbol {
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            name: "memorychip"
            color: LuneTheme.secondary
        }
        Text {
            text: metrics.task.memoryText
            textFormat: Text.PlainText
            color: LuneTheme.secondary
            font.pixelSize: 11

            HoverHandler { id: memoryHover }
            PlainToolTip {
                shown: memoryHover.hovered
                openDelay: 600
                text: Localized.text("执行进程整体常驻内存")
            }
        }
    }
}

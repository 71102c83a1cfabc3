import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Workbench

// One session of the list: a head that toggles the row and, while expanded, its detail.
Rectangle {
    id: row

    required property WorkbenchStore store
    required property SessionWorkspaceModel workspace
    required property string sessionId
    required property string title
    required property string providerId
    required property string providerName
    required property string marker
    required property string phase
    required property string attention
    required property string project
    required property string timeText
    required property string timeTooltip
    required property bool selected
    required property bool expanded
    required property string headTooltip
    required property string accessibleName
    required property string accessibleValue

    implicitHeight: column.implicitHeight
    clip: true
    radius: 16
    // Only opening and closing the detail is animated: a head that grows (a longer title, a
    // language switch) takes its height at once instead of being cut while the row catches up.
    property bool toggling: false
    // A row made already expanded (a list rebuilt around it) hears its state before its
    // workspace is bound: it takes its height at once.
    onExpandedChanged: toggling = row.workspace !== null && row.workspace.animationDuration > 0
    Behavior on implicitHeight {
        enabled: row.toggling
        NumberAnimation {
            duration: row.workspace.animationDuration
            easing.type: Easing.InOutQuad
            onRunningChanged: if (!running) row.toggling = false
        }
    }
    readonly property bool highlighted: selected || expanded
    color: highlighted ? Qt.alpha(LuneTheme.blue, 0.1)
         : hover.hovered ? Qt.alpha(LuneTheme.blue, 0.055) : "transparent"
    border.width: 0.7
    border.color: highlighted ? Qt.alpha(LuneTheme.blue, 0.17)
                : hover.hovered ? Qt.alpha(LuneTheme.line, 0.45) : Qt.alpha(LuneTheme.line, 0.22)
    Behavior on color {
        enabled: row.workspace.animationDuration > 0
        ColorAnimation { duration: 140; easing.type: Easing.OutQuad }
    }
    HoverHandler { id: hover }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 0

        AbstractButton {
            id: head
            objectName: "head"
            Layout.fillWidth: true
            implicitHeight: headContent.implicitHeight + 32
            Accessible.name: row.accessibleName
            Accessible.description: row.accessibleValue
            // Set by a click until the pointer leaves: the tip would otherwise stay, with its
            // text switched, over the detail that just opened.
            property bool tipDismissed: false
            onHoveredChanged: if (!hovered) tipDismissed = false
            PlainToolTip {
                shown: head.hovered && !head.tipDismissed && row.headTooltip !== ""
                text: row.headTooltip
                openDelay: 600
            }
            onClicked: {
                tipDismissed = true
                row.workspace.toggle(row.sessionId)
            }
            background: Item {}

            RowLayout {
                id: headContent
                x: 16
                y: 16
                width: head.width - 32
                spacing: 13

                ProviderMark {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 2
                    provider: row.providerId
                    size: 30
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    spacing: 7
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 16
                        Text {
                            objectName: "title"
                            Layout.fillWidth: true
                            text: row.title
                            textFormat: Text.PlainText
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            color: LuneTheme.text
                            wrapMode: Text.Wrap
                            maximumLineCount: row.expanded ? 2147483647 : 2
                            elide: Text.ElideRight
                        }
                        Text {
                            objectName: "time"
                            Layout.alignment: Qt.AlignTop
                            visible: row.timeText.length > 0
                            text: row.timeText
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: LuneTheme.secondary
                            HoverHandler { id: timeHover }
                            PlainToolTip {
                                shown: timeHover.hovered
                                text: row.timeTooltip
                            }
                        }
                    }
                    RowLayout {
                        spacing: 8
                        Text {
                            text: row.providerName
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: LuneTheme.secondary
                        }
                        Text {
                            objectName: "marker"
                            visible: row.marker.length > 0
                            text: row.marker
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: LuneTheme.muted
                        }
                        Text {
                            text: "·"
                            font.pixelSize: 12
                            color: LuneTheme.muted
                        }
                        Text {
                            objectName: "project"
                            visible: row.project.length > 0
                            Layout.maximumWidth: 220
                            text: row.project
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 12
                            color: LuneTheme.secondary
                        }
                        Text {
                            visible: row.project.length > 0
                            text: "·"
                            font.pixelSize: 12
                            color: LuneTheme.muted
                        }
                        PhaseBadge {
                            phase: row.phase
                        }
                    }
                    Text {
                        objectName: "attention"
                        Layout.fillWidth: true
                        visible: row.attention.length > 0
                        text: row.attention
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        lineHeight: 1.2
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: LuneTheme.amber
                    }
                }
                Text {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 5
                    Layout.preferredWidth: 16
                    text: row.expanded ? "\u2303" : "\u2304"
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    color: LuneTheme.secondary
                }
            }
        }
        Rectangle {
            visible: row.expanded
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            implicitHeight: 1
            color: Qt.alpha(LuneTheme.line, 0.5)
        }
        LuneViewLoader {
            objectName: "detail"
            active: row.expanded
            visible: active
            Layout.fillWidth: true
            Layout.leftMargin: 16 + 43
            Layout.rightMargin: 16
            Layout.topMargin: 16
            Layout.bottomMargin: 16
            file: Qt.resolvedUrl("ActivitySessionDetail.qml")
            properties: ({ "store": row.store, "sessionId": row.sessionId })
        }
    }
}

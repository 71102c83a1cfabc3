import QtQuick
import QtQuick.Templates as T
import Ferrolune.Design

// One appearance to choose: a fixed-colour drawing of a window in it, its name and a mark.
T.Button {
    id: card

    // "glass", "black" or "codex".
    required property string theme
    required property string name
    required property bool selected
    readonly property color ink: theme === "black" ? "white" : Qt.rgba(0.15, 0.15, 0.15, 1)

    function inked(opacity) {
        return Qt.rgba(card.ink.r, card.ink.g, card.ink.b, opacity)
    }

    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 10
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: name
    Accessible.description: Localized.text(selected ? "已选择" : "未选择")
    Accessible.checked: selected

    contentItem: Column {
        spacing: 10

        Item {
            width: card.availableWidth
            height: 100
            Accessible.ignored: true

            Rectangle {
                anchors.fill: parent
                radius: 9
                color: card.theme === "glass" ? Qt.rgba(0.94, 0.97, 0.98, 1)
                     : card.theme === "black" ? Qt.rgba(0.10, 0.10, 0.10, 1) : Qt.rgba(0.96, 0.95, 0.92, 1)
            }

            Rectangle {
                anchors.fill: parent
                radius: 9
                visible: card.theme === "glass"
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.8) }
                    GradientStop { position: 0.5; color: Qt.rgba(0.74, 0.86, 0.94, 0.8) }
                    GradientStop { position: 1; color: Qt.rgba(0.84, 0.92, 0.83, 0.65) }
                }
            }

            Rectangle {
                x: 0
                width: 33
                height: parent.height
                radius: 9
                color: card.inked(0.05)

                Column {
                    anchors.fill: parent
                    anchors.margins: 9
                    spacing: 8

                    Rectangle { width: 7; height: 7; radius: 3.5; color: card.inked(0.6) }
                    Rectangle { width: parent.width; height: 4; radius: 2; color: card.inked(0.25) }
                    Rectangle { width: parent.width; height: 4; radius: 2; color: card.inked(0.15) }
                }
            }

            Item {
                x: 33
                width: parent.width - 33
                height: parent.height

                Column {
                    anchors.fill: parent
                    anchors.margins: 11
                    spacing: 8

                    Rectangle { width: 34; height: 5; radius: 2.5; color: card.inked(0.72) }
                    Rectangle { width: parent.width; height: 4; radius: 2; color: card.inked(0.19) }
                    Rectangle { width: parent.width; height: 4; radius: 2; color: card.inked(0.13) }
                }

                Rectangle {
                    x: 11
                    y: parent.height - 11 - height
                    width: 20
                    height: 5
                    radius: 2.5
                    color: card.inked(0.15)
                }

                Rectangle {
                    x: parent.width - 11 - width
                    y: parent.height - 11 - 6
                    width: 7
                    height: 7
                    radius: 3.5
                    color: card.inked(0.3)
                }
            }

            Rectangle {
                anchors.fill: parent
                radius: 9
                color: "transparent"
                border.width: 0.5
                border.color: card.inked(0.12)
            }
        }

        Row {
            width: card.availableWidth
            spacing: 6

            Text {
                width: parent.width - 20
                text: card.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 13
                font.weight: Font.Medium
                color: LuneTheme.text
            }

            LuneSymbol {
                width: 14
                height: 14
                name: card.selected ? "checkmark.circle.fill" : "circle"
                color: card.selected ? LuneTheme.blue : LuneTheme.faded(LuneTheme.secondary, 0.65)
            }
        }
    }

    background: Rectangle {
        radius: 14
        color: card.selected ? LuneTheme.faded(LuneTheme.blue, 0.055)
                             : LuneTheme.faded(LuneTheme.surface, card.hovered ? 0.65 : 0.4)
        border.width: card.selected ? 1.5 : 0.7
        border.color: card.selected ? LuneTheme.blue : LuneTheme.faded(LuneTheme.line, 0.8)

        Rectangle {
            anchors.fill: parent
            radius: 14
            color: "transparent"
            visible: card.visualFocus
            border.width: 3
            border.color: LuneTheme.blue
        }
    }
}

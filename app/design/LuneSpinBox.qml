import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Ferrolune.Design

// A number field with steppers in the theme's colours, light and dark; `format` writes the
// shown text (two digits for clock fields).
T.SpinBox {
    id: control

    property int digits: 2

    // A click on the text, at this fraction of its width (0 to 1).
    signal textTapped(real fraction)

    implicitWidth: 68
    implicitHeight: 28
    leftPadding: 8
    rightPadding: 22
    editable: true
    font.pixelSize: 12
    opacity: enabled ? 1 : 0.45
    textFromValue: (number, locale) => String(number).padStart(control.digits, "0")
    valueFromText: (text, locale) => parseInt(text, 10)

    validator: IntValidator {
        bottom: Math.min(control.from, control.to)
        top: Math.max(control.from, control.to)
    }

    contentItem: TextInput {
        text: control.displayText
        font: control.font
        color: LuneTheme.text
        selectionColor: LuneTheme.accent
        selectedTextColor: "white"
        horizontalAlignment: Qt.AlignHCenter
        verticalAlignment: Qt.AlignVCenter
        readOnly: !control.editable
        validator: control.validator
        inputMethodHints: Qt.ImhDigitsOnly

        TapHandler {
            onTapped: point => control.textTapped(point.position.x / Math.max(1, target.width))
        }
    }

    up.indicator: Item {
        x: control.width - width - 4
        y: 3
        width: 14
        height: control.height / 2 - 3

        LuneSymbol {
            anchors.centerIn: parent
            width: 9
            height: 9
            name: "chevron.up"
            color: control.up.pressed ? LuneTheme.accent : LuneTheme.secondary
        }
    }

    down.indicator: Item {
        x: control.width - width - 4
        y: control.height / 2
        width: 14
        height: control.height / 2 - 3

        LuneSymbol {
            anchors.centerIn: parent
            width: 9
            height: 9
            rotation: 180
            name: "chevron.up"
            color: control.down.pressed ? LuneTheme.accent : LuneTheme.secondary
        }
    }

    background: Rectangle {
        radius: 7
        color: LuneTheme.surface
        border.width: control.activeFocus ? 2 : 0.7
        border.color: control.activeFocus ? LuneTheme.blue : LuneTheme.faded(LuneTheme.secondary, 0.4)
    }
}

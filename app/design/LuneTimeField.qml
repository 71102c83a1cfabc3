import QtQuick
import Ferrolune.Design

// A labelled time of day in one field ("22:00"), the same for every quiet-hours setting: typed
// ("7", "730", "07:30"), or stepped with the arrows, the arrow keys or the wheel by the hour, or
// by `minuteStep` after a click on the minutes. `minuteStep` 60 keeps whole hours.
Row {
    id: time

    required property string title
    // The minute of the day shown, 0 to 1439.
    required property int minuteOfDay
    property int minuteStep: 1
    property string accessibleName: title
    // The shown text, as the field draws it.
    readonly property string text: box.displayText
    readonly property LuneSpinBox field: box

    // The user chose another time; the field shows `minuteOfDay` again either way.
    signal picked(int minuteOfDay)

    spacing: 6

    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: time.title
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: LuneTheme.text
        opacity: enabled ? 1 : 0.45
    }

    LuneSpinBox {
        id: box

        // The last click on the text chose the minutes.
        property bool minutesChosen: false

        objectName: time.objectName + "Field"
        implicitWidth: 82
        // A day of room each way, so that a step past midnight wraps instead of stopping.
        from: -1440
        to: 2 * 1440 - 1
        stepSize: minutesChosen && time.minuteStep < 60 ? time.minuteStep : 60
        wheelEnabled: true
        value: time.minuteOfDay
        Accessible.name: time.accessibleName
        textFromValue: (number, locale) => {
            const minute = ((number % 1440) + 1440) % 1440
            return String(Math.floor(minute / 60)).padStart(2, "0") + ":" + String(minute % 60).padStart(2, "0")
        }
        valueFromText: (text, locale) => {
            const parts = /^\s*(\d{1,2}):?(\d{2})?\s*$/.exec(text)
            const hour = parts ? parseInt(parts[1], 10) : 24
            const minute = parts && parts[2] !== undefined ? parseInt(parts[2], 10) : 0
            if (hour > 23 || minute > 59)
                return box.value
            const picked = hour * 60 + minute
            return picked - picked % time.minuteStep
        }
        validator: RegularExpressionValidator {
            regularExpression: /\d{0,2}:?\d{0,2}/
        }
        onTextTapped: fraction => box.minutesChosen = fraction > 0.5
        onValueModified: {
            const minute = ((value % 1440) + 1440) % 1440
            value = Qt.binding(() => time.minuteOfDay)
            if (minute !== time.minuteOfDay)
                time.picked(minute)
        }
    }
}

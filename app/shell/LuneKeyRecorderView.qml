import QtQuick
import Ferrolune.Design
import Ferrolune.Shell

// The control that records the panel's shortcut: a click starts recording and takes the
// keyboard, keys go to the recorder, losing focus stops it. Outside recording only Return and
// Space are its own, so Escape still closes the sheet and Tab moves on.
Rectangle {
    id: control

    required property LuneShortcutRecorder recorder

    implicitWidth: 150
    implicitHeight: 28
    radius: 7
    color: LuneTheme.surface
    border.width: activeFocus ? 2 : 0.7
    border.color: activeFocus ? LuneTheme.blue : LuneTheme.faded(LuneTheme.secondary, 0.4)
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: recorder.accessibleName
    Accessible.description: recorder.text
    Accessible.onPressAction: recorder.press()

    Keys.onPressed: event => {
        const own = event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space
        if (!control.recorder.recording && !own) {
            event.accepted = false
            return
        }
        event.accepted = control.recorder.keyPressed(event.key, event.modifiers)
    }
    onActiveFocusChanged: if (!activeFocus) recorder.focusLost()

    Text {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        text: control.recorder.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 12
        color: control.recorder.recording ? LuneTheme.accent : LuneTheme.text
    }

    MouseArea {
        anchors.fill: parent
        onPressed: {
            control.forceActiveFocus()
            control.recorder.press()
        }
    }
}

import QtQuick
import Ferrolune.Design
import Ferrolune.Workbench

// A pop-out window around one session's conversation reader. Closing hides it: the next opening
// of the session shows it again, where it was, with its search.
LuneWindow {
    id: window

    required property WorkbenchStore store
    required property string sessionId

    color: LuneTheme.surface

    LuneConversationReader {
        anchors.fill: parent
        store: window.store
        sessionId: window.sessionId
    }
}

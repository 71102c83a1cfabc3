import QtQuick
import QtQuick.Templates as T
import Ferrolune.Design

// The application's modal dialog: a surface sheet over a dimmed window, the title in the
// theme's text colour; content and buttons are the caller's.
T.Dialog {
    id: control

    // What assistive technology announces the dialog by: its title, or the heading its content
    // shows in place of one.
    property string announcedTitle: title
    // Held here, not among the content a caller replaces.
    readonly property PopupName accessibleTitle: PopupName {
        popup: control
        title: control.announcedTitle
    }

    // Whether the caller's state shows the dialog. It shows while its view is in a window (a sheet
    // that holds it may close and open again): asked to open before, it would find none.
    property bool shown: false
    // The view's window, taken at once when it goes and a turn after it comes: the dialog learns
    // of its window after the view does.
    property bool inWindow: false
    readonly property bool viewInWindow: control.parent !== null && control.parent.Window.window !== null
    onViewInWindowChanged: {
        if (viewInWindow)
            windowLater.restart();
        else
            inWindow = false;
    }
    readonly property Timer windowLater: Timer {
        interval: 0
        onTriggered: control.inWindow = control.viewInWindow
    }
    Component.onCompleted: inWindow = viewInWindow
    // The person closed the dialog (Escape, a press outside) while the caller's state still shows
    // it in its window: the caller lets that state go. Told only then, the caller never changes
    // the state the dialog's visibility reads while the dialog closes because of it, which loops.
    signal dismissed()

    visible: shown && inWindow
    onClosed: if (shown && inWindow) dismissed()

    anchors.centerIn: T.Overlay.overlay
    modal: true
    padding: 24
    topPadding: title !== "" ? 12 : 24
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding,
                            implicitHeaderWidth, implicitFooterWidth)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding
                             + (implicitHeaderHeight > 0 ? implicitHeaderHeight + spacing : 0)
                             + (implicitFooterHeight > 0 ? implicitFooterHeight + spacing : 0))

    header: Text {
        visible: control.title !== ""
        text: control.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 15
        font.weight: Font.DemiBold
        color: LuneTheme.text
        topPadding: 24
        leftPadding: 24
        rightPadding: 24
    }

    background: Rectangle {
        radius: 12
        // Opaque even under glass: what lies below must not show through.
        color: Lune.opaque ? LuneTheme.surface : (Lune.dark ? "#2B2D31" : "#FFFFFF")
        border.width: 1
        border.color: LuneTheme.faded(LuneTheme.secondary, 0.3)
    }

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.35)
    }
}

import QtQuick
import QtQuick.Layouts
import Ferrolune.Design

// A modal alert: a message, its explanation and one button that closes it.
LuneWindow {
    id: alert

    required property string message
    required property string informativeText
    required property string buttonTitle

    width: 440
    height: content.implicitHeight + 48
    minimumWidth: 440
    title: "Ferrolune"
    modality: Qt.ApplicationModal
    flags: Qt.Dialog
    color: LuneTheme.background

    ColumnLayout {
        id: content

        anchors.fill: parent
        anchors.margins: 24
        spacing: 12

        Text {
            Layout.fillWidth: true
            text: alert.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: LuneTheme.text
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }

        Text {
            Layout.fillWidth: true
            text: alert.informativeText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: LuneTheme.muted
            font.pixelSize: 13
        }

        LuneButton {
            Layout.alignment: Qt.AlignRight
            prominent: true
            text: alert.buttonTitle
            focus: true
            onClicked: alert.close()
        }
    }
}

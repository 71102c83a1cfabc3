import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Workbench

// The sheet over the board for one session: its agent, title and live phase, and the ways to
// open it. It follows the live record and says so when the session is gone.
Popup {
    id: sheet

    required property BoardModel board
    readonly property boardInspection session: board.inspection

    objectName: "inspection"

    PopupName {
        popup: sheet
        title: sheet.session.found ? sheet.session.title : Localized.text("此任务当前不可用")
    }
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: 480
    padding: 28
    readonly property bool wanted: board.inspecting
    onWantedChanged: wanted ? open() : close()
    closePolicy: Popup.CloseOnEscape
    focus: true
    onClosed: board.closeInspection()
    background: LuneSurface {}

    ColumnLayout {
        width: parent.width
        spacing: 20

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            ProviderMark {
                visible: sheet.session.found
                provider: sheet.session.providerId
                size: 30
            }

            Text {
                Layout.fillWidth: true
                text: sheet.session.found ? sheet.session.providerName : Localized.text("此任务当前不可用")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: LuneTheme.text
            }

            LuneButton {
                objectName: "doneButton"
                text: Localized.text("完成")
                onClicked: sheet.close()
            }
        }

        Text {
            objectName: "inspectionTitle"
            visible: sheet.session.found
            Layout.fillWidth: true
            text: sheet.session.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 6
            elide: Text.ElideRight
            font.pixelSize: 20
            font.weight: Font.DemiBold
            color: LuneTheme.text
        }

        PhaseBadge {
            visible: sheet.session.found
            phase: sheet.session.phase
        }

        RowLayout {
            visible: sheet.session.found
            spacing: 10

            LuneButton {
                objectName: "sourceButton"
                text: sheet.session.sourceLabel
                enabled: sheet.session.sourceAvailable
                onClicked: sheet.board.openSource()
            }

            LuneButton {
                objectName: "popoutButton"
                visible: sheet.session.showsPopout
                text: Localized.text("独立对话")
                onClicked: sheet.board.openPopout()
            }
        }
    }
}

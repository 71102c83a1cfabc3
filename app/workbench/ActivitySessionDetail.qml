import QtQuick
import QtQuick.Layouts
import Ferrolune.Design
import Ferrolune.Workbench

// What an expanded session row shows below its head; every control calls the store.
ColumnLayout {
    id: root
    required property WorkbenchStore store
    required property string sessionId

    spacing: 14

    SessionDetailModel {
        id: model
        store: root.store
        sessionId: root.sessionId
    }
    readonly property var detail: model.detail

    component Note: Text {
        Layout.fillWidth: true
        visible: text.length > 0
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: LuneTheme.secondary
    }
    component DetailButton: LuneButton {
        id: detailButton
        required property sessionDetailButton spec
        visible: spec.label.length > 0
        // A session without this action keeps the button hidden and unnamed: no control for
        // assistive technology to offer.
        Accessible.ignored: !visible
        text: spec.label
        enabled: spec.enabled
        prominent: spec.prominent
        PlainToolTip {
            shown: detailButton.hovered && detailButton.spec.help.length > 0
            text: detailButton.spec.help
        }
    }

    TextEdit {
        objectName: "summary"
        Layout.fillWidth: true
        visible: text.length > 0
        text: root.detail.summary
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        font.pixelSize: 13
        color: LuneTheme.secondary
    }
    Note {
        text: root.detail.activity
        HoverHandler { id: activityHover }
        PlainToolTip {
            shown: activityHover.hovered && root.detail.activityTooltip.length > 0
            text: root.detail.activityTooltip
        }
    }
    Flow {
        Layout.fillWidth: true
        visible: root.detail.model.length > 0
        spacing: 8
        Note { text: root.detail.model; width: implicitWidth }
        Note {
            text: root.detail.modelTime
            width: implicitWidth
            HoverHandler { id: modelHover }
            PlainToolTip {
                shown: modelHover.hovered
                text: root.detail.modelTimeTooltip
            }
        }
    }
    Flow {
        Layout.fillWidth: true
        spacing: 10
        DetailButton {
            objectName: "openButton"
            spec: root.detail.open
            onClicked: model.open()
        }
        DetailButton {
            objectName: "copyTitleButton"
            spec: root.detail.copyTitle
            onClicked: model.copyTitle()
        }
        DetailButton {
            objectName: "progressButton"
            spec: root.detail.progress
            onClicked: model.progress()
        }
        LuneButton {
            objectName: "popoutButton"
            visible: root.detail.popoutLabel.length > 0
            Accessible.ignored: !visible
            text: root.detail.popoutLabel
            onClicked: model.popout()
        }
    }
    Note { text: root.detail.sourceDetail }
    Note { text: root.detail.signInHint }
    Note { text: root.detail.progressHint }
    Note {
        objectName: "readError"
        text: root.detail.readError
        color: LuneTheme.amber
    }
}

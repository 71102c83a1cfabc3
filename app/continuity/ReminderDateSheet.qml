pragma ComponentBehavior: Bound

import QtQuick
import Ferrolune.Continuity
import Ferrolune.Design
import Ferrolune.Workbench

// The reminder date sheet, open while `recordId` names a record: a month calendar with hour and
// minute, checked every second against the clock. Escape cancels, Return saves.
SheetDialog {
    id: sheet

    required property WorkbenchStore store
    required property string recordId

    objectName: "reminderDateSheet"
    announcedTitle: Localized.text("选择提醒时间")
    width: 520

    function trySave() {
        if (dateModel.canSave && dateModel.save())
            sheet.close()
    }

    ReminderDateSheetModel {
        id: dateModel
        store: sheet.store
        recordId: sheet.recordId
    }

    onRecordIdChanged: recordId !== "" ? open() : close()
    Component.onCompleted: if (recordId !== "") open()

    Timer {
        interval: 1000
        repeat: true
        running: sheet.visible
        onTriggered: dateModel.tick()
    }

    contentItem: ReminderDateSheetContent {
        dates: dateModel
        onSaveRequested: sheet.trySave()
        onCancelRequested: sheet.close()
    }
}

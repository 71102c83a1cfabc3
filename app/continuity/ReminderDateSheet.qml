pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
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
    width: 520

    function trySave() {
        if (dates.canSave && dates.save())
            sheet.close()
    }

    ReminderDateSheetModel {
        id: dates
        store: sheet.store
        recordId: sheet.recordId
    }

    onRecordIdChanged: recordId !== "" ? open() : close()
    Component.onCompleted: if (recordId !== "") open()

    Timer {
        interval: 1000
        repeat: true
        running: sheet.visible
        onTriggered: dates.tick()
    }

    contentItem: ColumnLayout {
        spacing: 22
        Keys.onReturnPressed: sheet.trySave()
        Keys.onEnterPressed: sheet.trySave()

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            Layout.topMargin: 28
            spacing: 8

            Text {
                text: dates.texts.heading
                textFormat: Text.PlainText
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: LuneTheme.text
            }

            Text {
                id: recordTitle

                objectName: "sheetRecordTitle"
                Layout.fillWidth: true
                text: dates.recordTitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                font.pixelSize: 14
                color: LuneTheme.secondary

                HoverHandler {
                    id: titleHover
                }

                PlainToolTip {
                    visible: titleHover.hovered
                    delay: 600
                    text: recordTitle.text
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            implicitHeight: picker.implicitHeight + 36
            radius: 12
            color: LuneTheme.surface

            RowLayout {
                id: picker

                anchors.fill: parent
                anchors.margins: 18
                spacing: 16

                LuneSymbol {
                    Layout.alignment: Qt.AlignTop
                    Layout.preferredWidth: 22
                    Layout.preferredHeight: 22
                    name: "calendar"
                    color: LuneTheme.accent
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Accessible.role: Accessible.Grouping
                    Accessible.name: dates.texts.pickerName

                    RowLayout {
                        Layout.fillWidth: true

                        Text {
                            text: dates.texts.picker
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            color: LuneTheme.text
                        }

                        Item {
                            Layout.fillWidth: true
                        }

                        LuneButton {
                            text: "‹"
                            implicitWidth: 32
                            onClicked: {
                                const month = dates.parts.month === 1 ? 12 : dates.parts.month - 1
                                const year = dates.parts.month === 1 ? dates.parts.year - 1 : dates.parts.year
                                dates.setDay(year, month, Math.min(dates.parts.day, 28))
                            }
                        }

                        Text {
                            objectName: "monthTitle"
                            text: grid.title
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            font.weight: Font.Medium
                            color: LuneTheme.text
                        }

                        LuneButton {
                            text: "›"
                            implicitWidth: 32
                            onClicked: {
                                const month = dates.parts.month === 12 ? 1 : dates.parts.month + 1
                                const year = dates.parts.month === 12 ? dates.parts.year + 1 : dates.parts.year
                                dates.setDay(year, month, Math.min(dates.parts.day, 28))
                            }
                        }
                    }

                    DayOfWeekRow {
                        Layout.fillWidth: true
                        locale: grid.locale
                        delegate: Text {
                            required property string shortName

                            text: shortName
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignHCenter
                            font.pixelSize: 11
                            color: LuneTheme.secondary
                        }
                    }

                    MonthGrid {
                        id: grid

                        objectName: "monthGrid"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 6 * 28
                        month: dates.parts.month - 1
                        year: dates.parts.year
                        locale: Qt.locale(dates.texts.locale)
                        onClicked: date => dates.setDay(date.getFullYear(), date.getMonth() + 1, date.getDate())
                        delegate: Rectangle {
                            id: cell

                            required property var model

                            readonly property bool chosen: model.day === dates.parts.day && model.month === grid.month

                            implicitWidth: 30
                            implicitHeight: 26
                            radius: 6
                            color: chosen ? LuneTheme.accent : "transparent"

                            Text {
                                anchors.centerIn: parent
                                text: cell.model.day
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                color: cell.chosen ? "white"
                                                   : (cell.model.month === grid.month ? LuneTheme.text : LuneTheme.muted)
                            }
                        }
                    }

                    RowLayout {
                        spacing: 8

                        SheetSpinBox {
                            objectName: "hourBox"
                            from: 0
                            to: 23
                            value: dates.parts.hour
                            onValueModified: dates.setTime(value, dates.parts.minute)
                        }

                        Text {
                            text: ":"
                            font.pixelSize: 14
                            color: LuneTheme.text
                        }

                        SheetSpinBox {
                            objectName: "minuteBox"
                            from: 0
                            to: 59
                            value: dates.parts.minute
                            onValueModified: dates.setTime(dates.parts.hour, value)
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            spacing: 6

            LuneSymbol {
                Layout.preferredWidth: 12
                Layout.preferredHeight: 12
                name: "bell"
                color: LuneTheme.secondary
            }

            Text {
                text: dates.texts.note
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: LuneTheme.secondary

                HoverHandler {
                    id: noteHover
                }

                PlainToolTip {
                    visible: noteHover.hovered
                    delay: 600
                    text: dates.texts.noteHelp
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            Layout.bottomMargin: 28
            spacing: 18

            RowLayout {
                Layout.fillWidth: true
                spacing: 6

                LuneSymbol {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 2
                    Layout.preferredWidth: 12
                    Layout.preferredHeight: 12
                    visible: dates.messageKind === "warning"
                    name: "exclamationmark.circle"
                    color: LuneTheme.amber
                }

                Text {
                    objectName: "sheetMessage"
                    Layout.fillWidth: true
                    text: dates.message
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    lineHeight: 1.25
                    font.pixelSize: 12
                    color: dates.messageKind === "note" ? LuneTheme.secondary : LuneTheme.amber
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10

                Item {
                    Layout.fillWidth: true
                }

                LuneButton {
                    objectName: "cancelButton"
                    text: dates.texts.cancel
                    onClicked: sheet.close()
                }

                LuneButton {
                    objectName: "saveButton"
                    prominent: true
                    text: dates.texts.save
                    enabled: dates.canSave
                    onClicked: sheet.trySave()
                }
            }
        }
    }
}

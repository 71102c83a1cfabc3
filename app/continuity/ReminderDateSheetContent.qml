pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ferrolune.Continuity
import Ferrolune.Design

// The reminder date sheet's content: the record, the month calendar with hour and minute, the
// note and the buttons. Return saves.
ColumnLayout {
    id: content

    required property ReminderDateSheetModel dates
    // The chosen date's parts.
    readonly property var parts: content.dates.parts

    signal saveRequested
    signal cancelRequested

    spacing: 22
    Keys.onReturnPressed: content.saveRequested()
    Keys.onEnterPressed: content.saveRequested()

    ColumnLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 28
        Layout.rightMargin: 28
        Layout.topMargin: 28
        spacing: 8

        Text {
            text: Localized.text("选择提醒时间")
            textFormat: Text.PlainText
            font.pixelSize: 20
            font.weight: Font.DemiBold
            color: LuneTheme.text
        }

        Text {
            id: recordTitle

            objectName: "sheetRecordTitle"
            Layout.fillWidth: true
            text: content.dates.recordTitle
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
                shown: titleHover.hovered
                openDelay: 600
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
                Accessible.name: Localized.text("提醒日期和时间")

                RowLayout {
                    Layout.fillWidth: true

                    Text {
                        text: Localized.text("日期与时间")
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: LuneTheme.text
                    }

                    Item {
                        Layout.fillWidth: true
                    }

                    LuneButton {
                        objectName: "previousMonth"
                        text: "‹"
                        implicitWidth: 32
                        Accessible.name: Localized.text("上个月")
                        onClicked: {
                            const month = content.parts.month === 1 ? 12 : content.parts.month - 1
                            const year = content.parts.month === 1 ? content.parts.year - 1 : content.parts.year
                            content.dates.setDay(year, month, Math.min(content.parts.day, 28))
                        }
                    }

                    Text {
                        objectName: "monthTitle"
                        text: content.dates.monthTitle
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        color: LuneTheme.text
                    }

                    LuneButton {
                        objectName: "nextMonth"
                        text: "›"
                        implicitWidth: 32
                        Accessible.name: Localized.text("下个月")
                        onClicked: {
                            const month = content.parts.month === 12 ? 1 : content.parts.month + 1
                            const year = content.parts.month === 12 ? content.parts.year + 1 : content.parts.year
                            content.dates.setDay(year, month, Math.min(content.parts.day, 28))
                        }
                    }
                }

                DayOfWeekRow {
                    Layout.fillWidth: true
                    // The calendar's locale is a QLocale, a type qmllint does not know.
                    locale: grid.locale // qmllint disable type
                    delegate: Text {
                        required property string shortName

                        text: shortName
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        font.pixelSize: 11
                        color: LuneTheme.secondary
                    }
                }

                ReminderMonthGrid {
                    id: grid

                    objectName: "monthGrid"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 6 * 28
                    month: content.parts.month - 1
                    year: content.parts.year
                    chosenDay: content.parts.day
                    // The calendar's locale is a QLocale, a type qmllint does not know.
                    locale: Qt.locale(content.dates.locale) // qmllint disable type
                    onClicked: date => content.dates.setDay(date.getFullYear(), date.getMonth() + 1, date.getDate())
                }

                RowLayout {
                    spacing: 8

                    SheetSpinBox {
                        objectName: "hourBox"
                        Accessible.name: Localized.text("提醒小时")
                        from: 0
                        to: 23
                        value: content.parts.hour
                        onValueModified: content.dates.setTime(value, content.parts.minute)
                    }

                    Text {
                        text: ":"
                        font.pixelSize: 14
                        color: LuneTheme.text
                    }

                    SheetSpinBox {
                        objectName: "minuteBox"
                        Accessible.name: Localized.text("提醒分钟")
                        from: 0
                        to: 59
                        value: content.parts.minute
                        onValueModified: content.dates.setTime(content.parts.hour, value)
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
            text: Localized.text("按本机时间，在 Ferrolune 内提醒。")
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: LuneTheme.secondary

            HoverHandler {
                id: noteHover
            }

            PlainToolTip {
                shown: noteHover.hovered
                openDelay: 600
                text: Localized.text("应用退出后需再次打开才能检查到期；开启系统通知后，可收到回看提示。不会安排 Agent 工作。")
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
                visible: content.dates.messageKind === "warning"
                name: "exclamationmark.circle"
                color: LuneTheme.amber
            }

            Text {
                objectName: "sheetMessage"
                Layout.fillWidth: true
                text: content.dates.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                // A fixed line height: the messages fall back to fonts of different heights (the
                // note's quotation marks), which would move everything below at each change.
                lineHeightMode: Text.FixedHeight
                lineHeight: 17
                // Room for two lines, as the longer messages take in English: a message one line
                // shorter or longer than the one before would move the buttons and the centred sheet.
                Layout.minimumHeight: 2 * lineHeight
                font.pixelSize: 12
                color: content.dates.messageKind === "note" ? LuneTheme.secondary : LuneTheme.amber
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
                text: Localized.text("取消")
                onClicked: content.cancelRequested()
            }

            LuneButton {
                objectName: "saveButton"
                prominent: true
                text: Localized.text("保存提醒")
                enabled: content.dates.canSave
                onClicked: content.saveRequested()
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import QtTest
import Ferrolune.Continuity
import Ferrolune.Design
import Ferrolune.Workbench
import Ferrolune.ContinuityTests

TestCase {
    id: test

    name: "Continuity"
    width: 1000
    height: 680
    visible: true
    when: windowShown

    Component {
        id: viewComponent

        ContinuityView {
            width: 1000
            height: 680
        }
    }

    Component {
        id: workbenchComponent

        WorkbenchView {
            width: 1000
            height: 680
        }
    }

    function findNamed(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        const children = item.children ?? []
        for (let index = 0; index < children.length; ++index) {
            const found = findNamed(children[index], name)
            if (found)
                return found
        }
        if (item.contentItem && item.contentItem !== item) {
            const found = findNamed(item.contentItem, name)
            if (found)
                return found
        }
        return null
    }

    // A popup of the view's own, which lives in its data, not among its children.
    function ownObject(item, name) {
        for (let index = 0; index < item.data.length; ++index) {
            if (item.data[index].objectName === name)
                return item.data[index]
        }
        return null
    }

    // Samples of `image` on a grid, as colours.
    function samples(image) {
        const found = []
        for (let x = 5; x < image.width; x += image.width / 24)
            for (let y = 5; y < image.height; y += image.height / 24)
                found.push(Qt.color(image.pixel(x, y)))
        return found
    }

    function colourCount(image) {
        return new Set(samples(image).map(String)).size
    }

    // Saves the picture for a developer and checks that it drew, in the look chosen: the page's
    // own surfaces dark in the dark look and light in the light one, nearly every sample on
    // that side (text and marks are the rest).
    function shoot(item, name) {
        waitForRendering(item)
        wait(100)
        const image = grabImage(item)
        image.save(TestStores.screenshotPath(name))
        verify(colourCount(image) > 3, "rendered " + colourCount(image) + " colours")
        const all = samples(image)
        const offside = all.filter(colour => (colour.hslLightness > 0.5) === Lune.dark).length
        verify(offside <= all.length / 8, name + ": " + offside + " of " + all.length + " samples are "
               + (Lune.dark ? "light in the dark look" : "dark in the light look"))
    }

    function initTestCase() {
        TestStores.listenForWarnings()
    }

    function cleanup() {
        TestStores.setEnglish(false)
        TestStores.setDark(false)
        compare(TestStores.takeWarnings(), [], "QML warnings")
    }

    function toolTipOf(item) {
        for (let index = 0; index < item.data.length; ++index) {
            if (item.data[index] instanceof ToolTip)
                return item.data[index]
        }
        return null
    }

    // Every view of the page holding what a person's page holds, each sheet open in turn: a
    // language switch changes its texts in place and destroys nothing a layout arranges.
    function test_aLanguageSwitchKeepsWhatLayoutsHold_data() {
        return [{ tag: "idle" }, { tag: "record" }, { tag: "editor" }, { tag: "dates" }]
    }

    function test_aLanguageSwitchKeepsWhatLayoutsHold(data) {
        const store = data.tag === "idle" ? TestStores.idle() : TestStores.records("全部")
        const view = createTemporaryObject(viewComponent, test, { store: store })
        if (data.tag === "idle") {
            findNamed(view, "longIdleGroup").expanded = true
            findNamed(view, "droppedGroup").expanded = true
            tryVerify(() => findNamed(view, "idleSessionRow") !== null)
        } else {
            for (const name of ["goalGroup", "decisionsGroup", "linkedGroup"])
                findNamed(view, name).expanded = true
            tryVerify(() => findNamed(view, "sourceRow") !== null)
        }
        const sheet = data.tag === "editor" ? ownObject(view, "continuityEditor")
                    : data.tag === "dates" ? ownObject(view, "reminderDateSheet") : null
        if (sheet) {
            sheet.recordId = TestStores.recordID(store, 0)
            tryVerify(() => sheet.opened)
        }
        waitForRendering(view)
        TestStores.watchLayouts(view)
        for (const english of [true, false]) {
            TestStores.setEnglish(english)
            waitForRendering(view)
        }
        compare(TestStores.destroyedInLayouts(), [])
        if (sheet)
            sheet.close()
    }

    // At the window's smallest size and at its default the editor stays inside the window: the
    // fields scroll under a drawn bar while Cancel and Save stay whole below them.
    function test_editorKeepsItsButtonsInTheWindow_data() {
        const rows = []
        for (const size of [[880, 610], [1060, 730]])
            for (const english of [false, true])
                for (const dark of [false, true])
                    rows.push({ tag: size.join("x") + (english ? "-en" : "-zh") + (dark ? "-dark" : "-light"),
                                width: size[0], height: size[1], english: english, dark: dark })
        return rows
    }

    function test_editorKeepsItsButtonsInTheWindow(data) {
        TestStores.setEnglish(data.english)
        TestStores.setDark(data.dark)
        const window = test.Window.window
        const size = { width: window.width, height: window.height }
        window.width = data.width
        window.height = data.height
        const store = TestStores.records("全部")
        const view = createTemporaryObject(viewComponent, test,
                                           { store: store, width: data.width, height: data.height })
        const editor = ownObject(view, "continuityEditor")
        editor.recordId = TestStores.recordID(store, 0)
        tryVerify(() => editor.opened)
        waitForRendering(view)
        const fields = findNamed(editor.contentItem, "editorFields")
        const bar = findNamed(editor.contentItem, "editorBar")
        verify(bar.visible && bar.size < 1, "the fields are cut with no bar drawn")
        fields.contentItem.contentY = fields.contentItem.contentHeight - fields.contentItem.height
        waitForRendering(view)
        for (const name of ["cancelButton", "saveButton"]) {
            const button = findNamed(editor.contentItem, name)
            const bottom = button.mapToItem(null, 0, button.height).y
            verify(button.visible && bottom <= data.height - 8, name + " ends at " + bottom)
            verify(button.mapToItem(fields, 0, 0).y >= fields.height, name + " scrolls with the fields")
        }
        shoot(view, "continuity-editor-" + data.tag)
        editor.close()
        tryVerify(() => !editor.visible)
        window.width = size.width
        window.height = size.height
    }

    // The reminder calendar as a screen reader meets it: a named grid of named, selectable days,
    // the chosen one selected, between named month buttons.
    function test_theCalendarIsNamedDayByDay_data() {
        return [{ tag: "zh", english: false, grid: "提醒日期", previous: "上个月", next: "下个月" },
                { tag: "en", english: true, grid: "Reminder date", previous: "Previous month", next: "Next month" }]
    }

    function test_theCalendarIsNamedDayByDay(data) {
        TestStores.setEnglish(data.english)
        tryCompare(Localized, "language", data.english ? "en_US" : "zh_CN")
        const store = TestStores.records("全部")
        const view = createTemporaryObject(viewComponent, test, { store: store })
        const sheet = ownObject(view, "reminderDateSheet")
        sheet.recordId = TestStores.recordID(store, 0)
        tryVerify(() => sheet.opened)
        const parts = sheet.contentItem.dates.parts
        const grid = TestStores.accessible(findNamed(sheet.contentItem, "monthGrid"))
        compare(grid.name, data.grid)
        compare(grid.children.length, 42)
        for (const day of grid.children)
            verify(day.role === Accessible.ListItem && day.selectable && day.name !== "", JSON.stringify(day))
        const chosen = grid.children.filter(day => day.selected).map(day => day.name)
        const months = ["January", "February", "March", "April", "May", "June", "July", "August",
                        "September", "October", "November", "December"]
        const written = data.english ? months[parts.month - 1] + " " + parts.day + ", " + parts.year
                                     : parts.year + "年" + parts.month + "月" + parts.day + "日"
        compare(chosen.length, 1)
        verify(chosen[0].includes(written), chosen[0] + " is not " + written)
        // A press on the next day (or the one before, at a month's end) chooses it.
        const step = parts.day < 28 ? 1 : -1
        const day = parts.day
        const index = grid.children.findIndex(seen => seen.selected) + step
        verify(TestStores.pressAccessibleChild(findNamed(sheet.contentItem, "monthGrid"), index))
        tryVerify(() => sheet.contentItem.dates.parts.day === day + step, 5000, "the press chose no day")
        compare(TestStores.accessible(findNamed(sheet.contentItem, "previousMonth")).name, data.previous)
        compare(TestStores.accessible(findNamed(sheet.contentItem, "nextMonth")).name, data.next)
        sheet.close()
    }

    // Each recent conversation of an idle project is a button named by what it shows.
    function test_recentConversationsAreNamedButtons() {
        const view = createTemporaryObject(viewComponent, test, { store: TestStores.idle() })
        tryVerify(() => findNamed(view, "idleSessionRow") !== null)
        const row = findNamed(view, "idleSessionRow")
        const seen = TestStores.accessible(row)
        compare(seen.role, Accessible.Button)
        const shown = []
        for (let index = 0; index < row.contentItem.children.length; ++index) {
            if (row.contentItem.children[index] instanceof Text)
                shown.push(row.contentItem.children[index].text)
        }
        compare(shown.length, 2)
        for (const text of shown)
            verify(text !== "" && seen.name.includes(text), seen.name + " leaves out " + text)
    }

    // The bell beside the follow-up menu is a button that opens the notification settings.
    function test_theBellOpensTheNotificationSettings() {
        const store = TestStores.records("全部")
        const view = createTemporaryObject(viewComponent, test, { store: store })
        waitForRendering(view)
        const bell = findNamed(view, "notificationSettings")
        const seen = TestStores.accessible(bell)
        compare(seen.role, Accessible.Button)
        compare(seen.name, "通知设置")
        mouseClick(bell)
        compare(TestStores.calls(store), ["setSettingsDestination notifications"])
        verify(TestStores.settingsShown(store))
    }

    // A row's tip opens under the pointer, inside the list: the filter tabs above stay in view.
    function test_aRowsTipLeavesTheTabsAboveClear() {
        const view = createTemporaryObject(viewComponent, test, { store: TestStores.records("全部") })
        waitForRendering(view)
        const list = findNamed(view, "recordList")
        const row = findNamed(list, "recordRow")
        const picker = findNamed(view, "filterPicker")
        mouseMove(row, row.width / 2, 4)
        const tip = toolTipOf(row)
        tryVerify(() => tip.opened, 5000)
        const top = tip.contentItem.mapToItem(view, 0, 0).y
        verify(top >= picker.mapToItem(view, 0, picker.height).y, "tip at " + top)
        verify(top >= list.mapToItem(view, 0, 0).y, "tip at " + top)
        mouseMove(view, view.width - 5, view.height - 5)
        tryVerify(() => !tip.opened)
    }

    function test_groupsCloseOnAnotherRecordAndStayOpenAfterAnEdit() {
        const store = TestStores.records("全部")
        const view = createTemporaryObject(viewComponent, test, { store: store })
        waitForRendering(view)
        let group = findNamed(view, "decisionsGroup")
        verify(group)
        group.expanded = true
        TestStores.setTitle(store, 0, "Edited elsewhere")
        tryCompare(findNamed(view, "recordTitle"), "text", "Edited elsewhere")
        verify(findNamed(view, "decisionsGroup").expanded)
        TestStores.select(store, TestStores.recordID(store, 1))
        tryVerify(() => findNamed(view, "recordTitle").text !== "Edited elsewhere")
        verify(!findNamed(view, "decisionsGroup").expanded)
    }

    // A record saved from a session without a summary has no progress note: "Where you left
    // off" is not shown with only its evidence label under it, and comes back with a note.
    function test_anEmptyProgressNoteHidesItsSection() {
        const store = TestStores.records("全部")
        const view = createTemporaryObject(viewComponent, test, { store: store })
        waitForRendering(view)
        const card = findNamed(view, "progressCard")
        const next = card.parent.children[card.parent.children.length - 1]
        verify(card.visible && card.height > 0)
        const below = next.mapToItem(view, 0, 0).y
        TestStores.setProgress(store, 0, "")
        tryVerify(() => !card.visible)
        tryVerify(() => next.mapToItem(view, 0, 0).y < below - card.height, 5000, "the space stayed")
        TestStores.setProgress(store, 0, "Halfway through the outline")
        tryVerify(() => card.visible && findNamed(view, "lastProgress").text === "Halfway through the outline")
    }

    // The workbench shows the page its routing table names, over its store.
    function test_theWorkbenchShowsThePageInItsSlot() {
        const view = createTemporaryObject(workbenchComponent, test, { store: TestStores.onPage() })
        waitForRendering(view)
        tryVerify(() => findNamed(findNamed(view, "pageArea"), "continuityColumn") !== null)
    }

    function test_outsideTextShowsLiterally() {
        const store = TestStores.records("全部")
        TestStores.setTitle(store, 0, "<b>x</b>")
        const view = createTemporaryObject(viewComponent, test, { store: store })
        waitForRendering(view)
        const title = findNamed(view, "recordTitle")
        compare(title.text, "<b>x</b>")
        compare(title.textFormat, Text.PlainText)
    }

    function test_dueRecordShowsItsReminderBlock() {
        const store = TestStores.records("待续接")
        const view = createTemporaryObject(viewComponent, test, { store: store })
        waitForRendering(view)
        tryVerify(() => findNamed(view, "reminderBlock") && findNamed(view, "reminderBlock").visible)
        mouseClick(findNamed(view, "reminderButton"))
        compare(TestStores.calls(store).slice(-1)[0], "acknowledgeReminder " + TestStores.recordID(store, 0))
    }

    function test_sheetsTakeEscapeAndReturn() {
        const store = TestStores.records("全部")
        const view = createTemporaryObject(viewComponent, test, { store: store })
        waitForRendering(view)
        const id = TestStores.recordID(store, 0)

        mouseClick(findNamed(view, "editButton"))
        tryVerify(() => ownObject(view, "continuityEditor").opened)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !ownObject(view, "continuityEditor").visible)
        compare(TestStores.calls(store).indexOf("updateRecord " + id), -1)

        mouseClick(findNamed(view, "editButton"))
        const sheet = ownObject(view, "continuityEditor")
        tryVerify(() => sheet.opened)
        sheet.contentItem.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryVerify(() => !sheet.visible)
        verify(TestStores.calls(store).indexOf("updateRecord " + id) >= 0)

        const dates = ownObject(view, "reminderDateSheet")
        dates.recordId = id
        tryVerify(() => dates.opened)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !dates.visible)
        dates.recordId = ""
        dates.recordId = id
        tryVerify(() => dates.opened)
        dates.contentItem.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryVerify(() => !dates.visible)
        compare(TestStores.calls(store).slice(-1)[0], "openRecord " + id)
    }

    // A person who ticks a linked conversation from the keyboard stays on its box: the list
    // published anew keeps the box.
    function test_aLinkTickedFromTheKeyboardKeepsItsFocus() {
        const store = TestStores.records("全部")
        const view = createTemporaryObject(viewComponent, test, { store: store })
        const editor = ownObject(view, "continuityEditor")
        editor.recordId = TestStores.recordID(store, 0)
        tryVerify(() => editor.opened)
        tryVerify(() => findNamed(editor.contentItem, "linkedSession") !== null)
        const box = findNamed(editor.contentItem, "linkedSession")
        const checked = box.checked
        box.forceActiveFocus()
        keyClick(Qt.Key_Space)
        tryVerify(() => findNamed(editor.contentItem, "linkedSession").checked !== checked)
        verify(findNamed(editor.contentItem, "linkedSession") === box, "the box was made anew")
        verify(box.activeFocus, "the box lost the keyboard")
        editor.close()
    }

    // Why the folder did not open is said under the project's own buttons, as plain text.
    function test_openRefusalShowsBesideResume() {
        const store = TestStores.idle()
        const view = createTemporaryObject(viewComponent, test, { store: store })
        TestStores.refuseOpening(store, "<b>nothing opened it</b>")
        const note = findNamed(view, "openRefusal")
        tryCompare(note, "visible", true)
        compare(note.text, "<b>nothing opened it</b>")
        compare(note.textFormat, Text.PlainText)
        waitForRendering(view)
        const resume = findNamed(view, "resumeButton")
        const gap = () => note.mapToItem(view, 0, 0).y - resume.mapToItem(view, 0, resume.height).y
        tryVerify(() => gap() >= 0 && gap() < 24, 5000, "the note is " + gap() + " below the resume button")
    }

    // The snooze menu belongs to the project it was opened over. Whichever way a person closes
    // it, and whenever the page leaves that project behind, no menu stays over what is shown
    // next, and nothing is decided but a choice, for that project. A rebuilt row or a language
    // switch keeps it open over the same project, in the language shown.
    function test_theSnoozeMenuLeavesWithItsProject_data() {
        return [
            { tag: "a choice", decides: true },
            { tag: "Escape" },
            { tag: "a press outside" },
            { tag: "the project let go elsewhere" },
            { tag: "the project woken" },
            { tag: "another project chosen elsewhere" },
            { tag: "the records chosen elsewhere" },
            { tag: "another workbench page" },
            { tag: "the row rebuilt", decides: true, stays: ["3 天后", "1 周后", "2 周后"] },
            { tag: "a language switch", decides: true, stays: ["In 3 days", "In 1 week", "In 2 weeks"] }
        ]
    }

    function test_theSnoozeMenuLeavesWithItsProject(data) {
        const store = TestStores.idle()
        if (data.tag === "a choice")
            TestStores.snoozeRemovesProject(store)
        const onWorkbench = data.tag === "another workbench page"
        if (onWorkbench)
            TestStores.showContinuityPage(store, true)
        const view = createTemporaryObject(onWorkbench ? workbenchComponent : viewComponent, test, { store: store })
        tryVerify(() => findNamed(view, "snoozeMenu") !== null)
        waitForRendering(view)
        const later = findNamed(view, "snoozeMenu")
        const menu = ownObject(later, "snoozeItems")
        const name = findNamed(view, "idleName")
        const shown = () => name.visible === true ? name.text : "a page without it"
        compare(shown(), "ferrolune")
        mouseClick(later)
        tryVerify(() => menu.opened)
        waitForRendering(menu.contentItem)

        switch (data.tag) {
        case "a choice": mouseClick(menu.itemAt(0)); break
        case "Escape": keyClick(Qt.Key_Escape); break
        case "a press outside": mouseClick(name); break
        case "the project let go elsewhere": TestStores.letGoShownIdleProject(store); break
        case "the project woken": TestStores.wakeShownIdleProject(store); break
        case "another project chosen elsewhere": TestStores.selectIdleProject(store, 1); break
        case "the records chosen elsewhere": TestStores.setFilter(store, "全部"); break
        case "another workbench page": TestStores.showContinuityPage(store, false); break
        case "the row rebuilt": TestStores.countAnotherConversation(store); break
        case "a language switch": TestStores.setEnglish(true); break
        }
        if (data.stays) {
            waitForRendering(menu.contentItem)
            verify(menu.opened, data.tag + " closed the snooze menu over the same project")
            compare(shown(), "ferrolune")
            const labels = []
            for (let index = 0; index < menu.count; ++index)
                labels.push(menu.itemAt(index).text)
            compare(labels, data.stays, "the snooze choices after " + data.tag)
            mouseClick(menu.itemAt(0))
        }
        tryVerify(() => menu.visible !== true, 5000,
                  "after " + data.tag + " the snooze menu of ferrolune is still open over " + shown())
        if (data.tag === "a choice")
            tryVerify(() => shown() !== "ferrolune", 5000, "still showing ferrolune after its snooze")
        // The choice decides once the menu has closed.
        tryVerify(() => TestStores.calls(store).length === (data.decides ? 1 : 0))
        compare(TestStores.calls(store), data.decides ? ["snoozeIdleProject /home/me/ferrolune 3"] : [],
                "what " + data.tag + " decided")
    }

    // Every menu the page shows, found by walking it, closes when another view turns the page to
    // the other filter: none is left over a pane it no longer belongs to.
    function test_everyMenuLeavesWithItsPane_data() {
        return [{ tag: "idle projects", from: "闲置项目", to: "全部" },
                { tag: "records", from: "全部", to: "闲置项目" }]
    }

    function test_everyMenuLeavesWithItsPane(data) {
        const store = data.from === "全部" ? TestStores.records("全部") : TestStores.idle()
        const view = createTemporaryObject(viewComponent, test, { store: store })
        waitForRendering(view)
        const menus = []
        const walk = node => {
            if (node instanceof T.Menu) {
                if (node.parent.visible)
                    menus.push(node)
                return
            }
            const children = node.data ?? []
            for (let index = 0; index < children.length; ++index)
                walk(children[index])
        }
        walk(view)
        verify(menus.length > 0, "no menu on the " + data.tag + " page")
        for (const menu of menus) {
            menu.parent.clicked()
            tryVerify(() => menu.opened, 5000, menu.objectName + " did not open")
            TestStores.setFilter(store, data.to)
            tryVerify(() => menu.visible !== true, 5000, menu.objectName + " stayed open over the other pane")
            TestStores.setFilter(store, data.from)
            waitForRendering(view)
        }
    }

    // Each message takes the room of the one it replaces, whether it needs one line or two:
    // nothing in the sheet moves, in either language.
    function test_dateSheetHoldsStillForItsMessages_data() {
        return [{ tag: "zh", english: false }, { tag: "en", english: true }]
    }

    function test_dateSheetHoldsStillForItsMessages(data) {
        TestStores.setEnglish(data.english)
        const store = TestStores.records("全部")
        const view = createTemporaryObject(viewComponent, test, { store: store })
        const sheet = ownObject(view, "reminderDateSheet")
        sheet.recordId = TestStores.recordID(store, 0)
        tryVerify(() => sheet.opened)
        const dates = sheet.contentItem.dates
        const save = findNamed(sheet.contentItem, "saveButton")
        const message = findNamed(sheet.contentItem, "sheetMessage")
        const place = () => [sheet.y, sheet.height, save.mapToItem(null, 0, 0).y, message.height]
        waitForRendering(sheet.contentItem)
        compare(dates.messageKind, "note")
        const before = place()

        const steps = [
            { kind: "amber", change: () => TestStores.turnRemindersOff(store) },
            { kind: "warning", change: () => dates.setDay(dates.parts.year - 1, dates.parts.month,
                                                           Math.min(dates.parts.day, 28)) },
            { kind: "warning", change: () => TestStores.failStorage(store) }
        ]
        for (const step of steps) {
            const last = message.text
            step.change()
            tryVerify(() => message.text !== last && dates.messageKind === step.kind, 5000, message.text)
            waitForRendering(sheet.contentItem)
            compare(place(), before, message.text)
            verify(message.lineCount <= 2, message.text + " takes " + message.lineCount + " lines")
        }
        sheet.close()
    }

    function test_screenshots_data() {
        const rows = []
        for (const english of [false, true])
            for (const dark of [false, true])
                rows.push({ tag: (english ? "en" : "zh") + (dark ? "-dark" : "-light"), english: english, dark: dark })
        return rows
    }

    function test_screenshots(data) {
        TestStores.setEnglish(data.english)
        TestStores.setDark(data.dark)
        const suffix = "-" + data.tag

        const records = createTemporaryObject(viewComponent, test, { store: TestStores.records("待续接") })
        shoot(records, "continuity-records" + suffix)
        // The filter keeps clear of the column's edges in either language.
        const column = findNamed(records, "continuityColumn")
        const picker = findNamed(records, "filterPicker")
        const left = picker.mapToItem(column, 0, 0).x
        verify(left >= 12 && left + picker.width <= column.width - 12,
               "filter " + left + "+" + picker.width + " in a column of " + column.width)
        findNamed(records, "followUpMenu").clicked()
        shoot(records, "continuity-menu" + suffix)
        keyClick(Qt.Key_Escape)

        const idle = createTemporaryObject(viewComponent, test, { store: TestStores.idle() })
        findNamed(idle, "longIdleGroup").expanded = true
        findNamed(idle, "droppedGroup").expanded = true
        shoot(idle, "continuity-idle" + suffix)
        findNamed(idle, "idleThresholdMenu").clicked()
        shoot(idle, "continuity-threshold" + suffix)
        keyClick(Qt.Key_Escape)

        const sheets = createTemporaryObject(viewComponent, test, { store: TestStores.records("全部") })
        const id = TestStores.recordID(sheets.store, 0)
        const editor = ownObject(sheets, "continuityEditor")
        editor.recordId = id
        tryVerify(() => editor.opened)
        shoot(sheets, "continuity-editor" + suffix)
        editor.close()
        tryVerify(() => !editor.visible)
        const dates = ownObject(sheets, "reminderDateSheet")
        dates.recordId = id
        tryVerify(() => dates.opened)
        shoot(sheets, "continuity-date-sheet" + suffix)
        dates.close()
    }

    // The page at the window's smallest size, in each language and appearance, drawn in its look.
    function test_screenshotsAtTheSmallestSize_data() {
        return test_screenshots_data()
    }

    function test_screenshotsAtTheSmallestSize(data) {
        TestStores.setEnglish(data.english)
        TestStores.setDark(data.dark)
        const window = test.Window.window
        const size = { width: window.width, height: window.height }
        window.width = 880
        window.height = 610
        for (const [name, store] of [["records", TestStores.records("待续接")], ["idle", TestStores.idle()]]) {
            const view = createTemporaryObject(viewComponent, test, { store: store, width: 880, height: 610 })
            shoot(view, "continuity-" + name + "-880x610-" + data.tag)
            view.destroy()
        }
        window.width = size.width
        window.height = size.height
    }
}

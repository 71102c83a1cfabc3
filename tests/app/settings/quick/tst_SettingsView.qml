import QtQuick
import QtQuick.Controls
import QtTest
import Ferrolune.Connections
import Ferrolune.Design
import Ferrolune.Notifications
import Ferrolune.Settings
import Ferrolune.SettingsTests

TestCase {
    id: test
    name: "SettingsView"
    when: windowShown
    width: 850
    height: 660
    visible: true

    // The store of the view under test, for the connections page it hosts.
    property var currentStore: null
    // Two connected screens, as the shell names them.
    readonly property var screens: [
        { id: "2F3A6C1E-93B4-4D2C-9E57-0B1D8A3C4F11", label: "DELL U2720Q (DP-1)" },
        { id: "HDMI-1", label: "HDMI-1" },
    ]

    Component {
        id: viewComponent
        SettingsView {
            width: 850
            height: 660
            notificationSettings: LuneViewContent {
                component: Component {
                    NotificationSettingsView {
                        coordinator: Support.coordinator()
                    }
                }
            }
            connectionsView: LuneViewContent {
                component: Component {
                    ConnectionsView {
                        store: test.currentStore
                    }
                }
            }
        }
    }

    SignalSpy {
        id: dismissed
        signalName: "dismissRequested"
    }

    function init() {
        Support.setLook(false, false)
        Support.resetSettings()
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
        if (item.contentItem && item.contentItem !== item && item.contentItem.parent !== item)
            return findNamed(item.contentItem, name)
        return null
    }

    function findRow(item, id) {
        if (!item)
            return null
        if (item["rowId"] === id)
            return item
        for (let index = 0; index < item.children.length; ++index) {
            const found = findRow(item.children[index], id)
            if (found)
                return found
        }
        return null
    }

    function colourCount(image) {
        const seen = {}
        for (let x = 5; x < image.width; x += image.width / 24)
            for (let y = 5; y < image.height; y += image.height / 24)
                seen[String(image.pixel(x, y))] = true
        return Object.keys(seen).length
    }

    function makeView(size) {
        test.currentStore = Support.store()
        const view = createTemporaryObject(viewComponent, test, Object.assign({ store: test.currentStore }, size ?? {}))
        dismissed.target = view
        dismissed.clear()
        waitForRendering(view)
        return view
    }

    function test_searchOpensAResultAtItsRow() {
        const view = makeView()
        mouseClick(findNamed(view, "searchField"))
        keyClick(Qt.Key_A)
        compare(findNamed(view, "heading").text, "搜索结果")
        verify(view.settingsWindow.sidebar.every(entry => !entry.lit))

        view.settingsWindow.query = "界面动效"
        const result = findNamed(view, "result-animation")
        verify(result !== null)
        mouseClick(result)
        compare(findNamed(view, "heading").text, "主题与效果")
        tryVerify(() => findRow(findNamed(view, "body"), "animation") !== null)
        const row = findRow(findNamed(view, "body"), "animation")
        verify(Qt.colorEqual(row.color, LuneTheme.faded(LuneTheme.blue, 0.1)))
        // Centred where it can be: inside the visible part of the page.
        const scroller = findNamed(view, "pageScroller")
        tryVerify(() => {
            const at = row.mapToItem(scroller, 0, 0)
            return at.y >= 0 && at.y + row.height <= scroller.height
        })

        mouseClick(findNamed(view, "page-notch"))
        compare(view.settingsWindow.target, "")
    }

    function test_bothEntryPointsOffIsRefused() {
        const view = makeView()
        view.settingsWindow.choosePage("displays")
        tryVerify(() => findNamed(view, "toggle-menuBarEnabled") !== null)
        mouseClick(findNamed(view, "toggle-notchEnabled"))
        compare(LuneAppSettings.value.notchEnabled, false)
        const menuBar = findNamed(view, "toggle-menuBarEnabled")
        mouseClick(menuBar)
        compare(LuneAppSettings.value.menuBarEnabled, true)
        compare(menuBar.checked, true)
        const error = findNamed(view, "errorLine")
        verify(error.visible)
        compare(error.text, "请保留顶部面板或托盘图标中的一个入口。")
        mouseClick(findNamed(view, "toggle-notchEnabled"))
        compare(LuneAppSettings.value.notchEnabled, true)
        verify(!error.visible)
    }

    function test_doneAndTheLastPageFitASmallWorkbench() {
        // The smallest workbench less 20 a side.
        const view = makeView({ width: 840, height: 570 })
        const done = findNamed(view, "doneButton")
        const at = done.mapToItem(view, 0, 0)
        verify(at.x + done.width <= view.width && at.y + done.height <= view.height)
        const about = findNamed(view, "page-about")
        let list = about.parent
        while (list && !(list instanceof Flickable))
            list = list.parent
        list.contentY = Math.max(0, list.contentHeight - list.height)
        const aboutAt = about.mapToItem(view, 0, 0)
        verify(aboutAt.y + about.height <= view.height, aboutAt.y)
        mouseClick(about)
        compare(view.settingsWindow.page, "about")
        mouseClick(done)
        compare(dismissed.count, 1)
    }

    // The quit button at the sidebar's foot holds its label within the sidebar's margins, at the
    // full size and the smallest workbench's, and takes a click there.
    function test_quitSitsInsideTheSheet_data() {
        return [
            { tag: "full", size: { width: 850, height: 660 }, cut: false },
            { tag: "smallest", size: { width: 840, height: 570 }, cut: true },
        ]
    }

    function test_quitSitsInsideTheSheet(data) {
        const view = makeView(data.size)
        const quit = findNamed(view, "quitButton")
        const label = quit.contentItem
        verify(quit.height >= label.implicitHeight, "quit is " + quit.height + " high")
        const labelAt = label.mapToItem(view, 0, 0)
        const labelBottom = labelAt.y + label.implicitHeight
        // The sidebar's margin and the button's own below the label.
        verify(labelBottom <= view.height - 16 - 8, "the label ends at " + labelBottom + " of " + view.height)
        verify(labelAt.y >= quit.mapToItem(view, 0, 0).y)
        // Every page stays reachable above Quit; a list cut by a short window shows its bar.
        const pages = findNamed(view, "pageScroll")
        const bar = findNamed(view, "pageScrollBar")
        const cut = pages.contentHeight > pages.height
        compare(cut, data.cut)
        compare(bar.visible && bar.policy === ScrollBar.AlwaysOn, cut)
        pages.contentY = Math.max(0, pages.contentHeight - pages.height)
        const about = findNamed(view, "page-about")
        const aboutBottom = about.mapToItem(pages, 0, about.height).y
        verify(aboutBottom <= pages.height + 0.5, "About ends at " + aboutBottom + " of " + pages.height)
        verify(pages.mapToItem(view, 0, pages.height).y <= quit.mapToItem(view, 0, 0).y + 0.5)
        if (cut)
            verify(about.width <= bar.mapToItem(pages, 0, 0).x + 0.5, "About runs under the bar")
        // The chosen page's body says the same of itself.
        const body = findNamed(view, "pageScroller")
        const bodyBar = findNamed(body, "bodyScrollBar")
        compare(bodyBar.visible && bodyBar.policy === ScrollBar.AlwaysOn, body.contentHeight > body.height)
        if (data.cut)
            verify(body.contentHeight > body.height, "the first page fits the smallest sheet")
        mouseClick(quit)
        compare(dismissed.count, 1)
        verify(LuneAppSettings.quitAfterSettingsDismiss)
        LuneAppSettings.quitAfterSettingsDismiss = false
    }

    function test_escapeCloses() {
        const view = makeView()
        view.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        compare(dismissed.count, 1)
    }

    function test_resetAsksFirst() {
        const view = makeView()
        LuneAppSettings.setField("sessionLimit", 25)
        view.settingsWindow.choosePage("advanced")
        tryVerify(() => findNamed(view, "resetButton") !== null)
        mouseClick(findNamed(view, "resetButton"))
        verify(view.settingsWindow.resetConfirmation)
        mouseClick(findNamed(view, "cancelReset"))
        compare(LuneAppSettings.value.sessionLimit, 25)
        mouseClick(findNamed(view, "resetButton"))
        mouseClick(findNamed(view, "confirmReset"))
        compare(LuneAppSettings.value.sessionLimit, 100)
        verify(!view.settingsWindow.resetConfirmation)
    }

    // Both quiet hours in one kind of field: the workbench's whole hours from the store, the
    // system's minutes from the coordinator; typed or stepped, past midnight both ways.
    function test_notificationsPageShowsBothQuietHoursAlike() {
        const view = makeView()
        view.settingsWindow.choosePage("notifications")
        tryVerify(() => findNamed(view, "workbenchQuietStart") !== null)
        const workbench = findNamed(view, "workbenchQuietStart")
        const start = findNamed(view, "quietStart")
        const end = findNamed(view, "quietEnd")
        compare([workbench.text, findNamed(view, "workbenchQuietEnd").text, start.text, end.text],
                ["23:00", "09:00", "22:00", "09:00"])
        compare(start.field.width, workbench.field.width)
        compare(start.field.height, workbench.field.height)

        workbench.field.forceActiveFocus()
        keyClick(Qt.Key_Up)
        tryCompare(workbench, "text", "00:00")
        keyClick(Qt.Key_Down)
        tryCompare(workbench, "text", "23:00")

        // Typed minutes are kept; the steppers move the hour, the minutes after a click on them.
        const master = findNamed(view, "notification-enabled")
        if (!master.checked)
            mouseClick(master)
        tryVerify(() => start.enabled)
        const type = (field, text) => {
            field.field.contentItem.forceActiveFocus()
            field.field.contentItem.selectAll()
            for (const key of text)
                keyClick(key)
            keyClick(Qt.Key_Return)
        }
        type(start, "2330")
        tryCompare(start, "text", "23:30")
        keyClick(Qt.Key_Up)
        tryCompare(start, "text", "00:30")
        const input = start.field.contentItem
        mouseClick(input, input.width - 4, input.height / 2)
        keyClick(Qt.Key_Down)
        tryCompare(start, "text", "00:29")
        type(end, "7")
        tryCompare(end, "text", "07:00")
        type(end, "25:00")
        tryCompare(end, "text", "07:00")
        type(start, "22:00")
        type(end, "0900")
        tryCompare(end, "text", "09:00")
        mouseClick(master)
    }

    function test_eventSwitchesFollowTheSystemSwitch() {
        const view = makeView()
        view.settingsWindow.choosePage("notifications")
        tryVerify(() => findNamed(view, "notification-enabled") !== null)
        const master = findNamed(view, "notification-enabled")
        const completed = findNamed(view, "notification-completed")
        if (master.checked)
            mouseClick(master)
        tryVerify(() => !master.checked)
        for (const name of ["eventChoices", "quietChoices", "notification-completed", "quietStartField"])
            verify(!findNamed(view, name).enabled, name + " takes input while notifications are off")
        const before = completed.checked
        mouseClick(completed)
        compare(completed.checked, before)

        mouseClick(master)
        tryVerify(() => master.checked)
        tryVerify(() => completed.enabled)
        mouseClick(completed)
        tryCompare(completed, "checked", !before)
        mouseClick(completed)
        mouseClick(master)
    }

    function test_notchSlidersKeepTheStoredValueAndStepOnTheGrid() {
        const view = makeView()
        view.settingsWindow.choosePage("notch")
        tryVerify(() => findNamed(view, "slider-residentWidth") !== null)
        const slider = findNamed(view, "slider-residentWidth")
        compare(slider.value, 292)
        slider.forceActiveFocus()
        keyClick(Qt.Key_Right)
        compare(LuneAppSettings.value.residentWidth, 300)
        compare(findNamed(view, "delayText").text, "0.25 秒")
        LuneAppSettings.setField("hoverDelay", 2)
        compare(findNamed(view, "delayText").text, "2.00 秒")
    }

    function namedControls(item, found) {
        if (!item)
            return found
        if (item.objectName.startsWith("slider-") || item.objectName.startsWith("picker-"))
            found.push(item)
        const children = item.children ?? []
        for (let index = 0; index < children.length; ++index)
            namedControls(children[index], found)
        return found
    }

    // Every slider and menu over a setting, on every page, offers only what a loaded settings
    // file may hold; a slider spans all of it, so one step past either end is refused.
    function test_everyControlOffersWhatALoadedFileMayHold() {
        const view = makeView({ screens: test.screens })
        let checked = 0
        for (const row of view.settingsWindow.sidebar) {
            view.settingsWindow.choosePage(row.page)
            tryCompare(view.settingsWindow, "page", row.page)
            waitForRendering(view)
            for (const control of namedControls(view, [])) {
                const name = control.objectName
                const key = name.slice(name.indexOf("-") + 1)
                if (name.startsWith("slider-")) {
                    verify(Support.loads(key, control.from), name + " from " + control.from)
                    verify(Support.loads(key, control.to), name + " to " + control.to)
                    verify(!Support.loads(key, control.from - control.stepSize), name + " below " + control.from)
                    verify(!Support.loads(key, control.to + control.stepSize), name + " above " + control.to)
                } else {
                    verify(control.count > 0, name)
                    for (let index = 0; index < control.count; ++index)
                        verify(Support.loads(key, control.model[index].value), name + " " + control.textAt(index))
                }
                ++checked
            }
        }
        verify(checked > 0)
    }

    function test_theEnglishDelayStaysBesideItsSlider() {
        Support.setLook(true, false)
        const view = makeView()
        view.settingsWindow.choosePage("notch")
        tryVerify(() => findNamed(view, "delayText") !== null)
        const text = findNamed(view, "delayText")
        const slider = findNamed(view, "slider-hoverDelay")
        tryVerify(() => text.text.indexOf("seconds") > 0)
        const sliderEnd = slider.mapToItem(view, slider.width, 0).x
        verify(text.mapToItem(view, text.width - text.contentWidth, 0).x >= sliderEnd, text.text)
    }

    // The sidebar, the search result and the diagnostics page's button all lead to the
    // connections page with its cards, padded inside the content panel.
    function test_agentsPageShowsTheConnections_data() {
        return [
            { tag: "sidebar" },
            { tag: "search" },
            { tag: "diagnostics" },
        ]
    }

    function test_agentsPageShowsTheConnections(data) {
        const view = makeView()
        if (data.tag === "sidebar") {
            mouseClick(findNamed(view, "page-agents"))
        } else if (data.tag === "search") {
            view.settingsWindow.query = "选择 Agent"
            mouseClick(findNamed(view, "result-agents"))
        } else {
            view.settingsWindow.choosePage("doctor")
            tryVerify(() => findNamed(view, "goToConnections") !== null)
            mouseClick(findNamed(view, "goToConnections"))
        }
        compare(view.settingsWindow.page, "agents")
        compare(findNamed(view, "heading").text, "连接 Agent")
        tryVerify(() => findNamed(view, "sourceGrid") !== null)
        const grid = findNamed(view, "sourceGrid")
        // Claude Code's and Codex's cards, and the grid's repeater.
        tryVerify(() => grid.children.length === 3)
        const connect = findNamed(grid.children[0], "connectButton")
        verify(connect !== null && connect.visible)
        const body = findNamed(view, "body")
        const header = findNamed(view, "headerCard")
        const at = header.mapToItem(body, 0, 0)
        compare(at.x, 20)
        verify(at.x + header.width <= body.width - 20 + 0.5, at.x + header.width)
    }

    // A menu of fixed choices shows its choice in the interface language, whether the page
    // opened in it or the language changed while it showed.
    function test_choicesFollowTheLanguage_data() {
        return [
            { tag: "clock", page: "options", key: "clock", zh: "自动", en: "Automatic" },
            { tag: "sessionLimit", page: "advanced", key: "sessionLimit", zh: "100 条", en: "100 items" },
            { tag: "refreshSeconds", page: "advanced", key: "refreshSeconds", zh: "60 秒", en: "60 seconds" },
            { tag: "finishedRetention", page: "advanced", key: "finishedRetention", zh: "1 天", en: "1 day" },
            { tag: "displayID", page: "displays", key: "displayID", zh: "跟随指针", en: "Follow pointer" },
        ]
    }

    function test_choicesFollowTheLanguage(data) {
        for (const englishFirst of [false, true]) {
            Support.setLook(englishFirst, false)
            const view = makeView()
            view.settingsWindow.choosePage(data.page)
            tryVerify(() => findNamed(view, "picker-" + data.key) !== null)
            const picker = findNamed(view, "picker-" + data.key)
            compare(picker.contentItem.text, englishFirst ? data.en : data.zh)
            Support.setLook(!englishFirst, false)
            tryCompare(picker.contentItem, "text", englishFirst ? data.zh : data.en)
        }
        Support.setLook(false, false)
    }

    // The screens as the shell hands them over: each one a choice after "跟随指针", and the chosen
    // screen's identifier stored.
    function test_displayPickerListsTheScreens() {
        const view = makeView({ screens: test.screens })
        view.settingsWindow.choosePage("displays")
        tryVerify(() => findNamed(view, "picker-displayID") !== null)
        const picker = findNamed(view, "picker-displayID")
        compare(picker.count, 3)
        compare(picker.textAt(0), "跟随指针")
        compare(picker.textAt(2), "HDMI-1")
        compare(picker.currentIndex, 0)
        picker.activated(1)
        compare(LuneAppSettings.value.displayID, "2F3A6C1E-93B4-4D2C-9E57-0B1D8A3C4F11")
        compare(picker.currentIndex, 1)
    }

    // Each switch of the usage page is saved in the settings file at once and shows what is
    // stored; with the usage feature off the switches cannot be changed.
    function test_usagePageSavesEachSwitch_data() {
        return [
            { tag: "quotaInHeader" },
            { tag: "quotaRemaining" },
            { tag: "quotaCountdown" },
        ]
    }

    function test_usagePageSavesEachSwitch(data) {
        const view = makeView()
        view.settingsWindow.choosePage("usage")
        tryVerify(() => findNamed(view, "toggle-" + data.tag) !== null)
        const toggle = findNamed(view, "toggle-" + data.tag)
        verify(toggle.checked)
        mouseClick(toggle)
        compare(LuneAppSettings.value[data.tag], false)
        compare(Support.storedFlag(data.tag), false)
        mouseClick(toggle)
        compare(Support.storedFlag(data.tag), true)
        verify(toggle.checked)

        LuneAppSettings.setFeatureEnabled("usage", false)
        verify(!findNamed(view, "usageGroup").enabled)
        mouseClick(toggle)
        compare(Support.storedFlag(data.tag), true)
        LuneAppSettings.setFeatureEnabled("usage", true)
        verify(findNamed(view, "usageGroup").enabled)
        mouseClick(toggle)
        compare(Support.storedFlag(data.tag), false)
        verify(!toggle.checked)
    }

    // The theme cards are read by the names they show, and the reset alert by its question, in
    // both languages.
    function test_cardsAndTheAlertAreReadByTheirShownNames_data() {
        return [
            { tag: "zh", english: false, themes: ["玻璃", "黑色", "Codex"], alert: "恢复界面默认设置？" },
            { tag: "en", english: true, themes: ["Glass", "Black", "Codex"], alert: "Reset interface defaults?" },
        ]
    }

    function test_cardsAndTheAlertAreReadByTheirShownNames(data) {
        Support.setLook(data.english, false)
        const view = makeView()
        view.settingsWindow.choosePage("style")
        tryVerify(() => findNamed(view, "theme-glass") !== null)
        const read = ["glass", "black", "codex"].map(theme => Support.accessibleName(findNamed(view, "theme-" + theme)))
        compare(read, data.themes)
        view.settingsWindow.choosePage("advanced")
        tryVerify(() => findNamed(view, "resetButton") !== null)
        mouseClick(findNamed(view, "resetButton"))
        tryVerify(() => findNamed(view, "resetAlert") !== null)
        compare(Support.accessibleName(findNamed(view, "resetAlert")), data.alert)
        mouseClick(findNamed(view, "cancelReset"))
        Support.setLook(false, false)
    }

    // In the sheet of an 880 × 610 workbench (840 × 538) the sidebar's list is cut: of an entry
    // it cuts not a pixel shows until the list is scrolled to it, in either language.
    function test_aCutSidebarEntryShowsNothing_data() {
        return [
            { tag: "zh-light", english: false, dark: false },
            { tag: "en-light", english: true, dark: false },
            { tag: "zh-dark", english: false, dark: true },
            { tag: "en-dark", english: true, dark: true },
        ]
    }

    function test_aCutSidebarEntryShowsNothing(data) {
        Support.setLook(data.english, data.dark)
        const view = makeView({ width: 840, height: 538 })
        const pages = findNamed(view, "pageScroll")
        verify(pages.contentHeight > pages.height, "the list fits")
        wait(150)
        const image = grabImage(view)
        image.save(Support.screenshotPath("sidebar-880x610-" + data.tag))
        const bar = findNamed(view, "pageScrollBar")
        const left = pages.mapToItem(view, 0, 0)
        const right = bar.mapToItem(view, 0, 0).x - 1
        let hidden = null
        for (const entry of view.settingsWindow.sidebar) {
            const button = findNamed(view, "page-" + entry.page)
            if (button.mapToItem(pages, 0, button.height).y > pages.height + 0.5) {
                hidden = button
                break
            }
        }
        verify(hidden !== null, "no entry is cut")
        // From the top of the first entry the list cuts (its section title included) to the
        // list's foot, the sheet's colour alone.
        const from = Math.max(left.y, Math.ceil(hidden.parent.mapToItem(view, 0, 0).y))
        const to = Math.floor(left.y + pages.height)
        for (let y = from; y < to; ++y) {
            for (let x = Math.ceil(left.x); x < right; ++x) {
                // The fade's steps may round a channel by a unit or two.
                const shown = image.pixel(x, y)
                if (Math.max(Math.abs(shown.r - view.color.r), Math.abs(shown.g - view.color.g),
                             Math.abs(shown.b - view.color.b)) > 3 / 255)
                    fail(hidden.objectName + " shows at " + x + ", " + (y - left.y) + " of the list: " + image.pixel(x, y))
            }
        }
        Support.setLook(false, false)
    }

    function test_screenshots_data() {
        return [
            { tag: "options", page: "options" },
            { tag: "style", page: "style" },
            { tag: "notifications", page: "notifications" },
            { tag: "agents", page: "agents" },
            { tag: "displays", page: "displays" },
            { tag: "search", query: "通知" },
        ]
    }

    function test_screenshots(data) {
        for (const english of [false, true]) {
            for (const dark of [false, true]) {
                Support.setLook(english, dark)
                const view = makeView({ screens: test.screens })
                if (data.query)
                    view.settingsWindow.query = english ? "notification" : data.query
                else
                    view.settingsWindow.choosePage(data.page)
                if (data.page === "options" || data.page === "displays") {
                    tryVerify(() => findNamed(view, data.page === "options" ? "picker-clock" : "picker-displayID") !== null)
                    const picker = findNamed(view, data.page === "options" ? "picker-clock" : "picker-displayID")
                    picker.popup.open()
                    tryVerify(() => picker.popup.opened)
                }
                // The grab renders the window itself; a page that was already showing has no
                // frame left to wait for.
                wait(150)
                const image = grabImage(test.Window.contentItem)
                const name = data.tag + (english ? "-en" : "-zh") + (dark ? "-dark" : "-light")
                image.save(Support.screenshotPath(name))
                compare(image.width, 850)
                verify(colourCount(image) > 3, "rendered " + colourCount(image) + " colours")
            }
        }
        Support.setLook(false, false)
    }
}

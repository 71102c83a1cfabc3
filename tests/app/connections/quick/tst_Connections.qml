import QtQuick
import QtTest
import Ferrolune.Connections
import Ferrolune.ConnectionsTests
import Ferrolune.Design

TestCase {
    id: testCase

    name: "Connections"
    when: windowShown
    visible: true
    width: 1000
    height: 760

    Component {
        id: pageComponent

        Rectangle {
            property alias page: view
            required property var store

            width: 1000
            height: 760
            color: LuneTheme.background

            ConnectionsView {
                id: view

                anchors.fill: parent
                anchors.margins: 20
                store: parent.store
            }
        }
    }

    Component {
        id: guideComponent

        Rectangle {
            required property var store

            width: 1000
            height: 760
            color: LuneTheme.background

            GettingStartedView {
                anchors.fill: parent
                store: parent.store
            }
        }
    }

    function init() {
        TestStores.setLook(false, false)
    }

    function test_detectedAgentsAndConnect() {
        const store = TestStores.found()
        const root = createTemporaryObject(pageComponent, testCase, {
            "store": store
        })
        waitForRendering(root)
        const grid = findChild(root, "sourceGrid")
        // Only the detected agents while "detected only" is on; "scan" ran on show.
        tryVerify(() => grid.children.length === 3)
        verify(TestStores.calls(store).indexOf("scanAgentInstallations") >= 0)
        const connect = findChild(grid.children[0], "connectButton")
        mouseClick(connect)
        verify(TestStores.calls(store).indexOf("connectLocalAgent codex") >= 0)
    }

    function test_retryRefreshesAnEnabledAgent() {
        const store = TestStores.found()
        TestStores.setError(store, "claude", "<b>x</b>")
        const root = createTemporaryObject(pageComponent, testCase, {
            "store": store
        })
        waitForRendering(root)
        const card = findChild(root, "sourceGrid").children[1]
        const connect = findChild(card, "connectButton")
        compare(connect.text, "重试连接")
        // Stored error texts stay literal.
        compare(findChild(card, "sourceError").textFormat, Text.PlainText)
        mouseClick(connect)
        verify(TestStores.calls(store).indexOf("refreshLocalAgent claude") >= 0)
    }

    function test_refusedDemoSwitchKeepsTheMode() {
        const store = TestStores.found()
        TestStores.refuseDemoSwitch(store)
        const root = createTemporaryObject(pageComponent, testCase, {
            "store": store
        })
        waitForRendering(root)
        const picker = findChild(root, "dataModePicker")
        picker.activated(1)
        compare(picker.selection, 0)
        verify(findChild(root, "dataModeError").visible)
    }

    function test_pausedCardOffersSessions() {
        const store = TestStores.found()
        TestStores.setUsageOnly(store)
        const root = createTemporaryObject(pageComponent, testCase, {
            "store": store
        })
        waitForRendering(root)
        const grid = findChild(root, "sourceGrid")
        const claude = grid.children[1]
        verify(!findChild(claude, "connectButton").enabled)
        verify(findChild(claude, "enableSessions").visible)
        // Codex reads usage too: not paused.
        verify(findChild(grid.children[0], "connectButton").enabled)
    }

    function test_guideFinishes() {
        const store = TestStores.found()
        const root = createTemporaryObject(guideComponent, testCase, {
            "store": store
        })
        waitForRendering(root)
        const main = findChild(root, "guideMain")
        mouseClick(main)
        mouseClick(main)
        // The last step shows its content, not only the guide's frame.
        const tryPanel = findChild(root, "tryPanel")
        verify(tryPanel !== null && tryPanel.visible)
        mouseClick(main)
        verify(TestStores.calls(store).indexOf("finishGettingStarted") >= 0)
    }

    // In both languages every card keeps its buttons inside it, whole, at the narrowest card
    // the grid makes; buttons that do not fit side by side take a second row.
    function test_cardActionsFitTheCard_data() {
        return [
            { tag: "zh", english: false },
            { tag: "en", english: true }
        ]
    }

    function test_cardActionsFitTheCard(data) {
        TestStores.setLook(data.english, false)
        const store = TestStores.found()
        const root = createTemporaryObject(pageComponent, testCase, {
            "store": store
        })
        // Three columns of the narrowest cards.
        root.width = 3 * 245 + 2 * 12 + 40
        waitForRendering(root)
        const page = root.page
        mouseClick(findChild(page, "detectedOnly"))
        const grid = findChild(page, "sourceGrid")
        tryVerify(() => grid.children.length > 20)
        waitForRendering(root)
        let cards = 0
        for (let index = 0; index < grid.children.length; ++index) {
            const card = grid.children[index]
            const detail = findChild(card, "detailButton")
            if (!detail)
                continue
            ++cards
            for (const button of [detail, findChild(card, "connectButton")]) {
                if (!button.visible)
                    continue
                const at = button.mapToItem(card, 0, 0)
                verify(at.x >= 0 && at.x + button.width <= card.width - 16 + 0.5,
                       card.model.name + ": " + button.text + " ends at " + (at.x + button.width) + " of " + card.width)
                verify(!button.contentItem.truncated, card.model.name + ": " + button.text)
            }
        }
        verify(cards > 20)
        TestStores.setLook(false, false)
    }

    // The format menu is as wide as its longest entry, in both languages.
    function test_importFormatsShowWhole_data() {
        return [
            { tag: "zh", english: false },
            { tag: "en", english: true }
        ]
    }

    function test_importFormatsShowWhole(data) {
        TestStores.setLook(data.english, false)
        const root = createTemporaryObject(pageComponent, testCase, {
            "store": TestStores.found()
        })
        waitForRendering(root)
        const menu = openFormatMenu(root)
        for (let index = 0; index < menu.count; ++index)
            verify(!menu.itemAt(index).contentItem.truncated, menu.itemAt(index).text)
        verify(!findChild(root, "formatPicker").contentItem.truncated)
        menu.close()
        TestStores.setLook(false, false)
    }

    // Opens the import section and its format menu.
    function openFormatMenu(root) {
        const lower = findChild(root, "lowerHalf")
        // The section's disclosure group, opened; the page scrolled to its end.
        findChild(lower, "disclosureTitle").parent.parent.expanded = true
        let flick = lower
        while (!(flick instanceof Flickable))
            flick = flick.parent
        const picker = findChild(root, "formatPicker")
        tryVerify(() => picker.visible && picker.width > 0)
        flick.contentY = Math.max(0, flick.contentHeight - flick.height)
        waitForRendering(root)
        picker.clicked()
        const menu = findChild(picker, "formatMenu")
        tryCompare(menu, "opened", true)
        waitForRendering(root)
        return menu
    }

    // The hook preview stands over the modal details sheet; the wheel over its box scrolls it.
    function test_hookPreviewScrollsOverTheSheet() {
        const store = TestStores.found()
        const page = createTemporaryObject(pageComponent, testCase, {
            "store": store
        })
        waitForRendering(page)
        mouseClick(findChild(findChild(page, "sourceGrid").children[1], "detailButton"))
        tryCompare(findChild(page, "connectionDetails"), "opened", true)
        TestStores.pendHookPlan(store, "claude")
        tryVerify(() => findChild(page, "previewBox") !== null)
        const box = findChild(page, "previewBox")
        tryVerify(() => box.visible && box.height > 0 && box.contentHeight > box.height)
        waitForRendering(page)
        for (let notch = 0; notch < 3; ++notch) {
            const top = box.contentY
            mouseWheel(box, box.width / 2, box.height / 2, 0, -120)
            tryVerify(() => box.contentY > top && !box.moving, 5000, "notch " + notch)
        }
    }

    // The agent's card in the page's grid, shown with every agent.
    function sourceCard(page, provider) {
        const detectedOnly = findChild(page, "detectedOnly")
        if (detectedOnly.checked)
            mouseClick(detectedOnly)
        const grid = findChild(page, "sourceGrid")
        let source = null
        tryVerify(() => {
            for (let index = 0; index < grid.children.length; ++index) {
                const card = grid.children[index]
                if (card.model && card.model.provider === provider)
                    source = card
            }
            return source !== null
        })
        return source
    }

    // Opens the agent's details sheet and answers the Flickable that scrolls its card.
    function openDetails(page, source) {
        // The card may lie below the page's fold.
        findChild(source, "detailButton").clicked()
        const sheet = findChild(page, "connectionDetails")
        tryCompare(sheet, "opened", true)
        tryVerify(() => findChild(sheet.contentItem, "cardConnect") !== null)
        let flick = findChild(sheet.contentItem, "cardConnect")
        while (!(flick instanceof Flickable))
            flick = flick.parent
        waitForRendering(page)
        return flick
    }

    // Whether the item lies whole inside the sheet's visible part.
    function inView(item, flick) {
        const top = item.mapToItem(flick, 0, 0).y
        return item.visible && top >= 0 && top + item.height <= flick.height + 0.5
    }

    // The bar is drawn along the scrolled view's right edge, its whole height, clear of the content.
    function verifyBesideTheContent(bar, flick, contentWidth) {
        tryVerify(() => bar.visible && bar.size < 1, 5000, "the bar shows")
        const at = bar.mapToItem(flick, 0, 0)
        verify(at.x >= contentWidth - 0.5 && at.x + bar.width <= flick.width + 0.5,
               "the bar spans " + at.x + "–" + (at.x + bar.width) + " beside content " + contentWidth + " of " + flick.width)
        verify(Math.abs(at.y) < 1 && Math.abs(bar.height - flick.height) < 1, "the bar is " + bar.height + " of " + flick.height)
    }

    function test_detailsOpenAtTheirTop_data() {
        let rows = []
        for (const english of [false, true]) {
            for (const size of [[1060, 730], [880, 610]])
                rows.push({ tag: (english ? "en-" : "zh-") + size[0], english: english, width: size[0], height: size[1],
                            other: size[0] === 880 ? [1060, 730] : [880, 610] })
        }
        return rows
    }

    // Claude Code's and Kimi Code's cards are taller than the sheet: opened, resized and opened
    // for the other agent, the sheet shows each card's top with its name, state and Connect, and
    // nothing is printed on the way.
    function test_detailsOpenAtTheirTop(data) {
        failOnWarning(/.*/)
        TestStores.setLook(data.english, false)
        const store = TestStores.found()
        const page = createTemporaryObject(pageComponent, testCase, {
            "store": store,
            "width": data.width,
            "height": data.height
        })
        waitForRendering(page)
        const sheet = findChild(page, "connectionDetails")
        // Every agent listed: the page is taller than the window.
        sourceCard(page, "claude")
        let pageFlick = findChild(page, "sourceGrid")
        while (!(pageFlick instanceof Flickable))
            pageFlick = pageFlick.parent
        verifyBesideTheContent(findChild(page, "pageScrollBar"), pageFlick, pageFlick.contentItem.childrenRect.width)
        for (const provider of ["claude", "kimi-code", "claude"]) {
            const flick = openDetails(page, sourceCard(page, provider))
            if (provider === "claude")
                verify(flick.contentHeight > flick.height, "the card fits the sheet")
            compare(flick.contentY, 0, provider)
            // A screen reader announces the sheet by the title it shows.
            compare(TestStores.accessibleName(sheet.background.parent), data.english ? "Connection details" : "连接详情")
            for (const name of ["enableSwitch", "cardConnect"])
                verify(inView(findChild(sheet.contentItem, name), flick), provider + ": " + name)
            if (provider === "claude")
                verifyBesideTheContent(findChild(sheet.contentItem, "detailsScrollBar"), flick, flick.contentWidth)
            grabImage(page).save(TestStores.screenshotPath("connection-top-" + provider + "-" + data.tag))
            page.width = data.other[0]
            page.height = data.other[1]
            waitForRendering(page)
            compare(flick.contentY, 0, provider + " resized")
            page.width = data.width
            page.height = data.height
            // Scrolled away before closing: the next opening still starts at the top.
            if (flick.contentHeight > flick.height) {
                mouseWheel(flick, flick.width / 2, flick.height / 2, 0, -120)
                tryVerify(() => flick.contentY > 0 && !flick.moving)
            }
            mouseClick(findChild(sheet.contentItem, "detailsDone"))
            tryCompare(sheet, "visible", false)
        }
        TestStores.setLook(false, false)
    }

    function test_backupFolderShowsWholeAfterEnabling_data() {
        let rows = []
        for (const agent of [["claude", "claude"], ["qwen-code", "qwen"], ["kimi-code", "kimi"]]) {
            for (const english of [false, true]) {
                for (const dark of [false, true])
                    rows.push({ tag: agent[1] + (english ? "-en" : "-zh") + (dark ? "-dark" : "-light"),
                                provider: agent[0], hook: agent[1], english: english, dark: dark, bar: false })
            }
        }
        // The end reached through the scroll bar, which moves the sheet without a flick.
        rows.push({ tag: "claude-bar", provider: "claude", hook: "claude", english: true, dark: false, bar: true })
        rows.push({ tag: "kimi-bar", provider: "kimi-code", hook: "kimi", english: false, dark: true, bar: true })
        return rows
    }

    // Enabling the hooks grows the card below the sheet's fold. Scrolled to its end to reach the
    // preview, as the sheet must be in the smallest window, the sheet shows the backup folder's
    // new button whole right after enabling, with no more scrolling.
    function test_backupFolderShowsWholeAfterEnabling(data) {
        failOnWarning(/.*/)
        TestStores.setLook(data.english, data.dark)
        const store = TestStores.found()
        const page = createTemporaryObject(pageComponent, testCase, {
            "store": store,
            "width": 880,
            "height": 610
        })
        waitForRendering(page)
        const flick = openDetails(page, sourceCard(page, data.provider))
        const sheet = findChild(page, "connectionDetails")
        if (data.bar) {
            const bar = findChild(sheet.contentItem, "detailsScrollBar")
            verify(bar.visible)
            mouseDrag(bar, bar.width / 2, bar.height * bar.position + 4, 0, bar.height)
            tryVerify(() => flick.atYEnd)
        } else {
            // The user's wheel, until the sheet goes no further.
            while (!flick.atYEnd) {
                const before = flick.contentY
                mouseWheel(flick, flick.width / 2, flick.height / 2, 0, -120)
                tryVerify(() => flick.contentY > before && !flick.moving, 5000, "scrolled from " + before)
            }
        }
        const preview = findChild(sheet.contentItem, "previewButton")
        verify(inView(preview, flick))
        mouseClick(preview)
        TestStores.pendHookPlan(store, data.hook)
        tryVerify(() => findChild(page, "previewBox") !== null)
        waitForRendering(page)
        TestStores.setHooksBusy(store, true)
        waitForRendering(page)
        TestStores.enableHooks(store, data.hook)
        const button = findChild(sheet.contentItem, "backupButton")
        tryVerify(() => button.visible && button.height > 0)
        waitForRendering(page)
        const top = button.mapToItem(flick, 0, 0).y
        verify(top >= 0 && top + button.height <= flick.height + 0.5,
               "the button spans " + top + "–" + (top + button.height) + " of " + flick.height)
        verify(!button.contentItem.truncated)
        const inSheet = button.mapToItem(sheet.contentItem, 0, 0).y
        verify(inSheet + button.height <= sheet.contentItem.height + 0.5)
        grabImage(page).save(TestStores.screenshotPath("connection-enabled-" + data.tag))
        TestStores.setLook(false, false)
    }

    // WCAG's relative luminance of a colour over `fill`, its alpha blended in.
    function luminance(color, fill) {
        const channel = c => c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4)
        const mix = (c, f) => c * color.a + f * (1 - color.a)
        return 0.2126 * channel(mix(color.r, fill.r)) + 0.7152 * channel(mix(color.g, fill.g))
            + 0.0722 * channel(mix(color.b, fill.b))
    }

    function contrast(color, fill) {
        const a = luminance(color, fill)
        const b = luminance(fill, fill)
        return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05)
    }

    function test_linkReadsOnThePage_data() {
        return [
            { tag: "light", dark: false },
            { tag: "dark", dark: true }
        ]
    }

    // The accent fills prominent buttons under white text; as text on the page it was too dark
    // to read in the dark appearance.
    function test_linkReadsOnThePage(data) {
        TestStores.setLook(false, data.dark)
        const guide = createTemporaryObject(guideComponent, testCase, {
            "store": TestStores.found()
        })
        const link = findChild(guide, "skipGuide")
        verify(link !== null)
        verify(contrast(link.contentItem.color, LuneTheme.background) >= 4.5,
               "contrast " + contrast(link.contentItem.color, LuneTheme.background))
    }

    function test_screenshots_data() {
        return [
            { tag: "zh-light", english: false, dark: false },
            { tag: "en-light", english: true, dark: false },
            { tag: "zh-dark", english: false, dark: true },
            { tag: "en-dark", english: true, dark: true }
        ]
    }

    function test_screenshots(data) {
        TestStores.setLook(data.english, data.dark)
        const store = TestStores.found()
        TestStores.setError(store, "codex", "Codex 连接失败")
        const page = createTemporaryObject(pageComponent, testCase, {
            "store": store
        })
        waitForRendering(page)
        let image = grabImage(page)
        verify(image.width > 0)
        image.save(TestStores.screenshotPath("connections-" + data.tag))
        mouseClick(findChild(findChild(page, "sourceGrid").children[1], "detailButton"))
        const sheet = findChild(page, "connectionDetails")
        tryCompare(sheet, "opened", true)
        // The sheet holds the agent's card, not only its title.
        verify(findChild(sheet.contentItem, "enableSwitch") !== null)
        waitForRendering(page)
        image = grabImage(page)
        image.save(TestStores.screenshotPath("connection-claude-" + data.tag))
        page.destroy()
        const guide = createTemporaryObject(guideComponent, testCase, {
            "store": store
        })
        waitForRendering(guide)
        grabImage(guide).save(TestStores.screenshotPath("guide-" + data.tag))
        guide.destroy()
        const all = createTemporaryObject(pageComponent, testCase, {
            "store": store
        })
        all.width = 3 * 245 + 2 * 12 + 40
        mouseClick(findChild(all.page, "detectedOnly"))
        waitForRendering(all)
        grabImage(all).save(TestStores.screenshotPath("connections-all-" + data.tag))
        // The import section with its format menu open, scrolled into view.
        openFormatMenu(all)
        grabImage(all).save(TestStores.screenshotPath("connections-import-" + data.tag))
    }
}

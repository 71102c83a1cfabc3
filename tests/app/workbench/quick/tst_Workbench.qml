import QtQuick
import QtQuick.Controls
import QtTest
import Ferrolune.Workbench
import Ferrolune.WorkbenchTests

TestCase {
    id: test
    name: "Workbench"
    when: windowShown
    width: 1060
    height: 730
    visible: true

    Component {
        id: viewComponent
        WorkbenchView {
            width: 1060
            height: 730
        }
    }

    Component {
        id: navigationComponent
        WorkbenchNavigation {}
    }

    Component {
        id: boardComponent
        BoardView {
            width: 1060
            height: 730
        }
    }

    Component {
        id: beneathComponent
        MouseArea {
            anchors.fill: parent
            property int clicks: 0
            onClicked: clicks += 1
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
        if (item.contentItem && item.contentItem !== item && item.contentItem.parent !== item)
            return findNamed(item.contentItem, name)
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

    // Sampled on a grid fine enough to meet the text of a page that is mostly background.
    function colourCount(image) {
        const seen = {}
        for (let x = 5; x < image.width; x += image.width / 96)
            for (let y = 5; y < image.height; y += image.height / 96)
                seen[String(image.pixel(x, y))] = true
        return Object.keys(seen).length
    }

    // The toast sits on the footer, letting clicks through: a page's bottom buttons stay in
    // sight and in reach.
    function test_toastStaysOffThePage() {
        const store = TestStores.window("continuity", "")
        const view = createTemporaryObject(viewComponent, test, { store: store })
        const area = findNamed(view, "pageArea")
        TestStores.setToast(store, "<b>saved</b>")
        const toast = findNamed(view, "toast")
        tryCompare(toast, "visible", true)
        waitForRendering(view)
        const footer = findNamed(view, "footer")
        const top = toast.mapToItem(view, 0, 0).y
        verify(top >= area.mapToItem(view, 0, area.height).y, "toast over the page at " + top)
        verify(top + toast.height <= footer.mapToItem(view, 0, footer.height).y)
        const beneath = createTemporaryObject(beneathComponent, footer)
        const centre = toast.mapToItem(view, toast.width / 2, toast.height / 2)
        mouseClick(view, centre.x, centre.y)
        compare(beneath.clicks, 1)
    }

    function test_bannersAndToastStayPlainText() {
        const store = TestStores.window("continuity", "")
        const view = createTemporaryObject(viewComponent, test, { store: store })
        TestStores.setBanners(store, "<b>x</b>")
        TestStores.setToast(store, "<b>x</b>")
        waitForRendering(view)
        compare(view.model.banners.length, 3)
        const text = findNamed(view, "bannerText")
        compare(text.text, "<b>x</b>")
        compare(text.textFormat, Text.PlainText)
        compare(view.model.toast, "<b>x</b>")
    }

    function test_sidebarClicksNavigate() {
        const store = TestStores.window("sessions", "")
        const view = createTemporaryObject(viewComponent, test, { store: store })
        waitForRendering(view)
        // Every feature entry shows its symbol, like the entries around them.
        for (const feature of ["sessions", "routes", "kanban"])
            verify(findNamed(findNamed(view, "feature-" + feature), "entrySymbol").valid, feature)
        mouseClick(findNamed(view, "feature-routes"))
        compare(TestStores.route(store), "routes")
        tryVerify(() => findNamed(findNamed(view, "pageArea").item, "routeSearch") !== null)
        mouseClick(findNamed(view, "pickUpLaterEntry"))
        compare(TestStores.page(store), "continuity")
        compare(TestStores.route(store), "")
    }

    // A click on any entry or tab marks the entry of the page it opened, and no other entry.
    function test_theSidebarMarksThePageShown_data() {
        const rows = [
            { tag: "connect", click: "connectEntry", marked: "connectEntry" },
            { tag: "pick up later", click: "pickUpLaterEntry", marked: "pickUpLaterEntry" },
            { tag: "guide", click: "guideEntry", marked: "guideEntry" },
            { tag: "usage tab", click: "segment-usage", marked: "feature-usage" },
            { tag: "sessions tab", click: "segment-sessions", marked: "feature-sessions" },
            { tag: "pick up later tab", click: "segment-continuity", marked: "pickUpLaterEntry" },
        ]
        for (const feature of TestStores.allFeatures())
            rows.push({ tag: feature, click: "feature-" + feature, marked: "feature-" + feature })
        return rows
    }

    function test_theSidebarMarksThePageShown(data) {
        const entries = ["connectEntry", "pickUpLaterEntry", "guideEntry", "settingsEntry"]
            .concat(TestStores.allFeatures().map(feature => "feature-" + feature))
        for (const start of ["connectEntry", "guideEntry", "feature-kanban", "pickUpLaterEntry"]) {
            const store = TestStores.window("sessions", "")
            TestStores.setEnabled(store, TestStores.allFeatures())
            const view = createTemporaryObject(viewComponent, test, { store: store })
            const navigation = createTemporaryObject(navigationComponent, test, { model: view.model })
            waitForRendering(view)
            mouseClick(findNamed(view, start))
            const clicked = findNamed(view, data.click) ?? findNamed(navigation, data.click)
            mouseClick(clicked)
            tryVerify(() => findNamed(view, data.marked).selected, 5000, start)
            for (const name of entries) {
                const entry = findNamed(view, name)
                compare(entry.selected, name === data.marked, start + " then " + name)
                compare(entry.Accessible.checked, name === data.marked, start + " then " + name)
            }
        }
    }

    function test_segmentClicksNavigate() {
        const store = TestStores.window("board", "kanban")
        const view = createTemporaryObject(viewComponent, test, { store: store })
        const navigation = createTemporaryObject(navigationComponent, test, { model: view.model })
        waitForRendering(navigation)
        // The kanban page is none of the segments' pages.
        verify(!findNamed(navigation, "segment-sessions").selected)
        mouseClick(findNamed(navigation, "segment-usage"))
        compare(TestStores.page(store), "usage")
        compare(TestStores.route(store), "")
        verify(findNamed(navigation, "segment-usage").selected)
    }

    // Switching the sessions or the usage feature off and on again drops and adds a segment
    // without a warning, and the buttons left name what the model lists.
    function test_segmentsFollowTheFeaturesQuietly_data() {
        return [
            { tag: "sessions", off: "sessions", left: ["usage", "continuity"] },
            { tag: "usage", off: "usage", left: ["sessions", "continuity"] },
        ]
    }

    function test_segmentsFollowTheFeaturesQuietly(data) {
        failOnWarning(/.*/)
        const all = TestStores.allFeatures()
        const store = TestStores.window("board", "")
        TestStores.setEnabled(store, all)
        const view = createTemporaryObject(viewComponent, test, { store: store })
        const navigation = createTemporaryObject(navigationComponent, test, { model: view.model })
        waitForRendering(navigation)
        TestStores.setEnabled(store, all.filter(feature => feature !== data.off))
        tryVerify(() => findNamed(navigation, "segment-" + data.off) === null)
        for (const page of data.left)
            verify(findNamed(navigation, "segment-" + page) !== null, page)
        TestStores.setEnabled(store, all)
        tryVerify(() => findNamed(navigation, "segment-" + data.off) !== null)
        waitForRendering(navigation)
    }

    function test_segmentNamesThePageShown_data() {
        return [
            { tag: "usage", page: "usage", route: "", selected: "usage" },
            { tag: "sessions", page: "sessions", route: "", selected: "sessions" },
            { tag: "continuity", page: "continuity", route: "", selected: "continuity" },
            { tag: "quick folders", page: "usage", route: "routes", selected: "" },
            { tag: "local services", page: "usage", route: "servers", selected: "" },
            { tag: "kanban", page: "sessions", route: "kanban", selected: "" },
            { tag: "guide", page: "continuity", route: "", guide: true, selected: "" },
            { tag: "connections", page: "usage", route: "", connections: true, selected: "" },
        ]
    }

    function test_segmentNamesThePageShown(data) {
        const store = TestStores.window(data.page, data.route)
        const view = createTemporaryObject(viewComponent, test, { store: store })
        const navigation = createTemporaryObject(navigationComponent, test, { model: view.model })
        if (data.guide)
            view.model.showGuide()
        if (data.connections)
            view.model.showConnections()
        waitForRendering(navigation)
        for (const page of ["usage", "sessions", "continuity"])
            compare(findNamed(navigation, "segment-" + page).selected, page === data.selected, page)
    }

    function test_escapeClosesTheSettingsSheet() {
        const store = TestStores.window("sessions", "")
        const view = createTemporaryObject(viewComponent, test, { store: store })
        waitForRendering(view)
        mouseClick(findNamed(view, "settingsEntry"))
        verify(TestStores.settingsShown(store))
        const sheet = ownObject(view, "settingsSheet")
        tryCompare(sheet, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(sheet, "visible", false)
        compare(TestStores.settingsShown(store), false)
    }

    // An imported copy's card carries the mark the session list shows, on screen and in its
    // spoken name, so it tells apart from the agent's own log of the same conversation.
    function test_anImportedCopysCardIsMarked() {
        for (const english of [false, true]) {
            for (const dark of [false, true]) {
                TestStores.setEnglish(english)
                TestStores.setDark(dark)
                const store = TestStores.window("board", "kanban")
                TestStores.setEnabled(store, ["kanban"])
                TestStores.importCopy(store)
                const board = createTemporaryObject(boardComponent, test, { store: store })
                waitForRendering(board)
                const mark = english ? "Imported" : "已导入"
                let copies = 0
                for (const column of board.board.columns) {
                    for (const card of column.cards) {
                        if (!card.sessionId.startsWith("imported:"))
                            continue
                        copies += 1
                        const item = findNamed(board, "card-" + card.sessionId)
                        const marker = findNamed(item, "marker")
                        verify(marker.visible, card.sessionId)
                        compare(marker.text, mark)
                        verify(item.Accessible.name.indexOf(mark) >= 0, item.Accessible.name)
                    }
                }
                compare(copies, 1)
                grabImage(board).save(TestStores.screenshotPath("board-imported" + (english ? "-en" : "-zh")
                                                                + (dark ? "-dark" : "")))
                board.destroy()
            }
        }
        TestStores.setEnglish(false)
        TestStores.setDark(false)
    }

    // A column whose cards run past its bottom shows its scroll bar, beside the cards: the cut
    // card reads as more to scroll to, and scrolled to the end the last card shows whole.
    function test_anOverflowingColumnShowsItsBar() {
        const store = TestStores.window("board", "kanban")
        TestStores.setEnabled(store, ["kanban"])
        const board = createTemporaryObject(boardComponent, test, { store: store, height: 300 })
        waitForRendering(board)
        let overflowing = 0
        for (const column of board.board.columns) {
            const list = findNamed(findNamed(board, "column-" + column.key), "cards")
            const bar = list.ScrollBar.vertical
            const overflows = list.contentHeight > list.height + 1
            compare(bar.visible, overflows, column.key)
            if (!overflows)
                continue
            overflowing += 1
            list.positionViewAtEnd()
            const last = findNamed(list, "card-" + column.cards[column.cards.length - 1].sessionId)
            tryVerify(() => last.mapToItem(list, 0, last.height).y <= list.height + 0.5, 5000, column.key)
            verify(last.mapToItem(list, last.width, 0).x <= bar.mapToItem(list, 0, 0).x, column.key)
        }
        verify(overflowing > 0)
    }

    // Columns wider together than a narrow page show the board's bar below them, and scrolled
    // to the end the last column shows whole.
    function test_aBoardWiderThanItsPageShowsItsBar_data() {
        return [{ tag: "wide", width: 1060, cut: false }, { tag: "narrow", width: 600, cut: true }]
    }

    function test_aBoardWiderThanItsPageShowsItsBar(data) {
        const store = TestStores.window("board", "kanban")
        TestStores.setEnabled(store, ["kanban"])
        const board = createTemporaryObject(boardComponent, test, { store: store, width: data.width })
        waitForRendering(board)
        const bar = findNamed(board, "boardScrollBar")
        // Drawn, not only there: the style fades a bar that is merely needed.
        compare(bar.visible && bar.policy === ScrollBar.AlwaysOn, data.cut)
        if (!data.cut)
            return
        const flick = bar.parent
        flick.contentX = flick.contentWidth - flick.width
        const columns = board.board.columns
        const last = findNamed(board, "column-" + columns[columns.length - 1].key)
        verify(last.mapToItem(board, last.width, 0).x <= board.width + 0.5)
        verify(last.mapToItem(board, 0, last.height).y <= bar.mapToItem(board, 0, 0).y + 0.5)
    }

    // The page at the window's smallest size holds the four columns whole, titles and all, with
    // no bar: a board that scrolls there leaves its last column's cards and bar out of the window.
    function test_theSmallestWindowHoldsTheFourColumns_data() {
        // The English sidebar is wider.
        return [{ tag: "zh", english: false, width: 722 }, { tag: "en", english: true, width: 686 }]
    }

    function test_theSmallestWindowHoldsTheFourColumns(data) {
        TestStores.setEnglish(data.english)
        const store = TestStores.window("board", "kanban")
        TestStores.setEnabled(store, ["kanban"])
        const board = createTemporaryObject(boardComponent, test, { store: store, width: data.width, height: 530 })
        waitForRendering(board)
        compare(findNamed(board, "boardScrollBar").policy, ScrollBar.AlwaysOff)
        for (const column of board.board.columns) {
            const item = findNamed(board, "column-" + column.key)
            verify(item.mapToItem(board, item.width, 0).x <= board.width + 0.5, column.key)
            const title = findNamed(item, "title")
            verify(!title.truncated, title.text)
        }
        TestStores.setEnglish(false)
    }

    function test_doneClosesTheInspection() {
        const store = TestStores.window("board", "kanban")
        TestStores.setEnabled(store, ["kanban"])
        const board = createTemporaryObject(boardComponent, test, { store: store })
        waitForRendering(board)
        const column = board.board.columns[0]
        verify(column.count > 0)
        board.board.activate(column.cards[0].sessionId)
        verify(board.board.inspecting)
        const done = findNamed(ownObject(board, "inspection").contentItem, "doneButton")
        tryVerify(() => done && done.visible)
        mouseClick(done)
        tryCompare(board.board, "inspecting", false)
    }

    function test_longMarkupTitleStaysPlainOnThreeLines() {
        const store = TestStores.window("board", "kanban")
        const title = "<b>x</b> " + "长".repeat(10000)
        TestStores.setEnabled(store, ["kanban"])
        const board = createTemporaryObject(boardComponent, test, { store: store })
        TestStores.setTitle(store, title)
        waitForRendering(board)
        let id = undefined
        for (const column of board.board.columns)
            id = id ?? column.cards.find(c => c.title === title)
        verify(id !== undefined, JSON.stringify(board.board.columns.map(c => c.count)))
        const card = findNamed(board, "card-" + id.sessionId)
        const text = findNamed(card, "cardTitle")
        compare(text.textFormat, Text.PlainText)
        verify(text.lineCount <= 3)
        verify(text.height < 80)
    }

    function screenshot(name, page, route, english, prepare, enabled) {
        TestStores.setEnglish(english)
        const store = TestStores.window(page, route)
        // Before the view exists, so no observer repairs the page.
        if (enabled)
            TestStores.setEnabled(store, enabled)
        const view = createTemporaryObject(viewComponent, test, { store: store })
        if (prepare)
            prepare(store, view)
        waitForRendering(view)
        wait(200)
        const image = grabImage(view)
        image.save(TestStores.screenshotPath(name + (english ? "-en" : "-zh")))
        compare(image.width, 1060)
        compare(image.height, 730)
        verify(colourCount(image) > 3, "rendered " + colourCount(image) + " colours")
        TestStores.setEnglish(false)
    }

    function test_screenshots_data() {
        return [
            { tag: "workbench-sessions", page: "sessions", route: "" },
            { tag: "workbench-board", page: "sessions", route: "kanban" },
            { tag: "workbench-routes", page: "sessions", route: "routes" },
            { tag: "workbench-placeholder", page: "usage", route: "", off: true },
            { tag: "workbench-settings", page: "sessions", route: "", settings: true },
        ]
    }

    function test_screenshots(data) {
        for (const english of [false, true]) {
            screenshot(data.tag, data.page, data.route, english, (store, view) => {
                if (data.settings) {
                    view.model.openSettings()
                    tryVerify(() => ownObject(view, "settingsSheet").opened)
                }
                TestStores.setToast(store, english ? "Copied" : "已复制")
            }, data.off ? ["sessions", "kanban"] : null)
        }
    }
}

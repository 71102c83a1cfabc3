import QtQuick
import QtQuick.Controls
import QtTest
import Ferrolune.Workbench
import Ferrolune.WorkbenchTests

TestCase {
    id: test
    name: "SessionWorkspace"
    when: windowShown
    width: 1060
    height: 730
    visible: true

    Component {
        id: pageComponent
        SessionWorkspaceView {
            width: 1060
            height: 730
    visible: true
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

    function rowAt(list, index) {
        list.positionViewAtIndex(index, ListView.Contain)
        list.currentIndex = index
        return list.itemAtIndex(index)
    }

    function toolTipOf(item) {
        for (let index = 0; index < item.data.length; ++index) {
            if (item.data[index] instanceof ToolTip)
                return item.data[index]
        }
        return null
    }

    // The head's tip opens beside the pointer; a click puts it away, and once the pointer came
    // back over the head the tip, now "collapse", is again beside it, and leaves with it.
    function test_theHeadsTipStaysByThePointer() {
        const page = createTemporaryObject(pageComponent, test, { store: TestStores.many(5) })
        const list = findNamed(page, "sessionList")
        waitForRendering(page)
        const row = rowAt(list, 1)
        const head = findNamed(row, "head")
        const tip = toolTipOf(head)
        const near = (x, y) => {
            const at = tip.contentItem.mapToItem(head, 0, 0)
            return Math.abs(at.x - x) < 40 && at.y > y && at.y < y + 60
        }
        mouseMove(head, 60, 20)
        tryVerify(() => tip.opened, 5000)
        verify(near(60, 20), "tip at " + JSON.stringify(tip.contentItem.mapToItem(head, 0, 0)))
        const expand = tip.text
        mouseClick(head, 60, 20)
        tryCompare(row, "expanded", true)
        tryVerify(() => !tip.visible)
        mouseMove(findNamed(row, "detail"), 5, 5)
        mouseMove(head, 80, 30)
        tryVerify(() => tip.opened, 5000)
        verify(tip.text !== expand)
        verify(near(80, 30), "tip at " + JSON.stringify(tip.contentItem.mapToItem(head, 0, 0)))
        mouseMove(page, page.width - 5, page.height - 5)
        tryVerify(() => !tip.opened)
    }

    // The filter's options fill its width in either language: no empty slot before the first.
    function test_theFilterHasNoEmptySlot_data() {
        return [{ tag: "zh", english: false }, { tag: "en", english: true }]
    }

    function test_theFilterHasNoEmptySlot(data) {
        TestStores.setEnglish(data.english)
        const page = createTemporaryObject(pageComponent, test, { store: TestStores.many(3) })
        waitForRendering(page)
        const filter = findNamed(page, "filter")
        let left = filter.width
        let right = 0
        const segments = []
        const collect = item => {
            for (let index = 0; index < item.children.length; ++index) {
                const child = item.children[index]
                if (child.Accessible.role === Accessible.PageTab)
                    segments.push(child)
                collect(child)
            }
        }
        collect(filter)
        TestStores.setEnglish(false)
        compare(segments.length, 3)
        for (const segment of segments) {
            const at = segment.mapToItem(filter, 0, 0)
            left = Math.min(left, at.x)
            right = Math.max(right, at.x + segment.width)
        }
        verify(left <= 3, "first option at " + left)
        verify(right >= filter.width - 3, "last option ends at " + right + " of " + filter.width)
    }

    function test_headTogglesButDetailDoesNot() {
        const page = createTemporaryObject(pageComponent, test, { store: TestStores.many(5) })
        const list = findNamed(page, "sessionList")
        waitForRendering(page)
        const row = rowAt(list, 1)
        const head = findNamed(row, "head")
        mouseClick(head, 20, 20)
        tryCompare(row, "expanded", true)
        const detail = findNamed(row, "detail")
        verify(detail.item !== null)
        mouseClick(detail.item, 5, 5)
        compare(row.expanded, true)
        mouseClick(head, 20, 20)
        tryCompare(row, "expanded", false)
        compare(row.selected, true)
    }

    // Hook events move sessions through their phases and up the list while a row is open;
    // nothing prints a warning meanwhile.
    function test_hookEventsReorderingAnOpenListPrintNothing() {
        failOnWarning(/.*/)
        const store = TestStores.many(5)
        const page = createTemporaryObject(pageComponent, test, { store: store })
        const list = findNamed(page, "sessionList")
        waitForRendering(page)
        const row = rowAt(list, 1)
        mouseClick(findNamed(row, "head"), 60, 20)
        tryCompare(row, "expanded", true)
        for (const [id, phase] of [["s1", "running"], ["s3", "running"], ["s1", "waitingForApproval"],
                                   ["s3", "turnEnded"], ["s1", "turnEnded"]]) {
            TestStores.hookEvent(store, id, phase)
            tryVerify(() => list.itemAtIndex(0) !== null && list.itemAtIndex(0).sessionId === id)
            waitForRendering(page)
        }
        tryVerify(() => list.itemAtIndex(0).expanded, 2000, "the open row stays open")
    }

    // A person types a search letter by letter, and switches to the demo sessions, while rows
    // below the list's view are still being made: each resets the list, and nothing prints a
    // warning (a half-made row cancelled by a row the list no longer holds prints
    // "DelegateModel::cancel: index out range").
    function test_resettingTheListWhileRowsAreMadePrintsNothing() {
        failOnWarning(/.*/)
        const store = TestStores.many(60)
        TestStores.holdIncubation(test)
        const page = createTemporaryObject(pageComponent, test, { store: store })
        const list = findNamed(page, "sessionList")
        tryVerify(() => list.itemAtIndex(0) !== null)
        verify(list.contentHeight > 2 * list.height, "the list is " + list.contentHeight + " tall in a view of "
               + list.height)
        const field = findNamed(page, "searchField")
        mouseClick(field)
        tryVerify(() => field.activeFocus)
        // "1", "10", "1", "12": each keystroke lists other sessions.
        for (const key of [Qt.Key_1, Qt.Key_0, Qt.Key_Backspace, Qt.Key_2]) {
            const before = list.count
            keyClick(key)
            tryVerify(() => list.count !== before, 5000, "the search kept " + before + " rows")
        }
        compare(page.workspace.search, "12")
        keyClick(Qt.Key_Backspace)
        keyClick(Qt.Key_Backspace)
        tryCompare(list, "count", 60)
        TestStores.switchToDemo(store)
        tryVerify(() => list.count !== 60 && list.itemAtIndex(0) !== null)
    }

    function cleanup() {
        TestStores.releaseIncubation(test)
    }

    function test_selectionElsewhereScrollsWithoutExpanding() {
        const store = TestStores.many(150)
        const page = createTemporaryObject(pageComponent, test, { store: store })
        const list = findNamed(page, "sessionList")
        waitForRendering(page)
        const before = list.contentY
        TestStores.select(store, "s80")
        tryVerify(() => list.contentY > before + 1000)
        const row = list.itemAtIndex(80)
        verify(row !== null)
        compare(row.selected, true)
        compare(row.expanded, false)
    }

    // At start the selection restored with the store is kept and the list shows its top and the
    // count; a session another view asks for is brought into view.
    function test_restoredSelectionKeepsTheTopShown() {
        const store = TestStores.many(150)
        TestStores.select(store, "s80")
        const page = createTemporaryObject(pageComponent, test, { store: store })
        const list = findNamed(page, "sessionList")
        waitForRendering(page)
        compare(list.contentY, list.originY - list.topMargin)
        verify(findNamed(list, "countLine").visible)
        verify(list.itemAtIndex(0) !== null)

        TestStores.show(store, "s80")
        tryVerify(() => list.contentY > 1000)
        compare(list.itemAtIndex(80).selected, true)
    }

    // The footer reads the page's model through its list: with no session it shows the empty state.
    function test_noSessionShowsTheEmptyState() {
        const page = createTemporaryObject(pageComponent, test, { store: TestStores.many(0) })
        const list = findNamed(page, "sessionList")
        waitForRendering(page)
        const empty = findNamed(list, "emptyState")
        verify(empty !== null)
        verify(empty.visible)
        compare(empty.title, page.workspace.emptyTitle)
        verify(empty.title.length > 0)
    }

    function test_titlesArePlainText() {
        const page = createTemporaryObject(pageComponent, test, { store: TestStores.longTitle() })
        waitForRendering(page)
        const list = findNamed(page, "sessionList")
        const title = findNamed(list.itemAtIndex(0), "title")
        compare(title.textFormat, Text.PlainText)
        compare(title.lineCount, 2)
        mouseClick(findNamed(list.itemAtIndex(0), "head"), 20, 20)
        tryVerify(() => title.lineCount > 2)
    }

    // Not one flat colour: a grid of samples holds several colours.
    function colourCount(image) {
        const seen = {}
        for (let x = 5; x < image.width; x += image.width / 24)
            for (let y = 5; y < image.height; y += image.height / 24)
                seen[String(image.pixel(x, y))] = true
        return Object.keys(seen).length
    }

    function screenshot(english) {
        TestStores.setEnglish(english)
        const store = TestStores.demo()
        const page = createTemporaryObject(pageComponent, test, { store: store })
        const list = findNamed(page, "sessionList")
        waitForRendering(page)
        mouseClick(findNamed(list.itemAtIndex(1), "head"), 20, 20)
        const row = list.itemAtIndex(1)
        tryCompare(row, "expanded", true)
        // The row grows over its animation; the picture wants it whole.
        const detail = findNamed(row, "detail")
        tryVerify(() => detail.y + detail.height + 16 <= row.height + 1)
        list.contentY = list.originY - list.topMargin
        mouseMove(page, page.width - 2, page.height - 2)
        waitForRendering(page)
        const image = grabImage(page)
        image.save(TestStores.screenshotPath(english ? "sessions-en" : "sessions-zh"))
        compare(image.width, 1060)
        verify(colourCount(image) > 3, "rendered " + colourCount(image) + " colours")
        TestStores.setEnglish(false)
    }

    function test_screenshotChinese() { screenshot(false) }
    function test_screenshotEnglish() { screenshot(true) }
}

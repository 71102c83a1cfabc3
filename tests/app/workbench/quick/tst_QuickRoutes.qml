import QtQuick
import QtTest
import Ferrolune.Workbench
import Ferrolune.WorkbenchTests

TestCase {
    id: test
    name: "QuickRoutes"
    when: windowShown
    width: 1060
    height: 730
    visible: true

    Component {
        id: pageComponent
        QuickRoutesView {
            width: 1060
            height: 730
    visible: true
        }
    }

    // Not one flat colour: a grid of samples holds several colours.
    function colourCount(image) {
        const seen = {}
        for (let x = 5; x < image.width; x += image.width / 24)
            for (let y = 5; y < image.height; y += image.height / 24)
                seen[String(image.pixel(x, y))] = true
        return Object.keys(seen).length
    }

    function findAll(item, name, found) {
        // An item is reached both as a child and as a content item.
        if (item.objectName === name && found.indexOf(item) < 0)
            found.push(item)
        const children = item.children ?? []
        for (let index = 0; index < children.length; ++index)
            findAll(children[index], name, found)
        if (item.contentItem && item.contentItem !== item)
            findAll(item.contentItem, name, found)
        return found
    }

    function test_refusalShowsInThePressedRow_data() {
        return [{ tag: "zh", english: false }, { tag: "en", english: true }]
    }

    // Nothing took the folder: the row pressed says so, and no other row does.
    function test_refusalShowsInThePressedRow(data) {
        TestStores.setEnglish(data.english)
        const store = TestStores.demo()
        TestStores.refuseOpening(store, "<b>no handler</b>")
        const page = createTemporaryObject(pageComponent, test, { store: store })
        TestStores.placesExist(page.routes)
        waitForRendering(page)
        const rows = findAll(page, "route", [])
        compare(rows.length, 13)
        mouseClick(findAll(rows[2], "openRoute", [])[0])
        for (let index = 0; index < rows.length; ++index) {
            const note = findAll(rows[index], "openRefusal", [])[0]
            compare(note.visible, index === 2, "row " + index)
        }
        const note = findAll(rows[2], "openRefusal", [])[0]
        compare(note.text, "<b>no handler</b>")
        compare(note.textFormat, Text.PlainText)
        waitForRendering(page)
        grabImage(page).save(TestStores.screenshotPath("routes-refused-" + data.tag))
        TestStores.setEnglish(false)
    }

    function screenshot(english) {
        TestStores.setEnglish(english)
        const page = createTemporaryObject(pageComponent, test, { store: TestStores.demo() })
        waitForRendering(page)
        compare(page.routes.rowCount(), 13)
        const image = grabImage(page)
        image.save(TestStores.screenshotPath(english ? "routes-en" : "routes-zh"))
        compare(image.height, 730)
        verify(colourCount(image) > 3, "rendered " + colourCount(image) + " colours")
        TestStores.setEnglish(false)
    }

    function test_screenshotChinese() { screenshot(false) }
    function test_screenshotEnglish() { screenshot(true) }
}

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

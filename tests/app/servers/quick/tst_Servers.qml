import QtQuick
import QtTest
import Ferrolune.Design
import Ferrolune.Servers
import Ferrolune.ServersTests

TestCase {
    id: test

    name: "Servers"
    width: 900
    height: 620
    visible: true
    when: windowShown

    Component {
        id: pageComponent
        Rectangle {
            property alias page: view.page
            width: 900
            height: 620
            color: LuneTheme.background
            LocalServersView {
                id: view
                anchors.fill: parent
            }
        }
    }

    Component {
        id: formComponent
        Rectangle {
            property alias store: form.store
            width: 520
            height: 360
            color: LuneTheme.background
            OpenCodeServerConnectionView {
                id: form
                x: 20
                y: 20
                width: 480
            }
        }
    }

    function colourCount(image) {
        const seen = {}
        for (let x = 5; x < image.width; x += image.width / 24)
            for (let y = 5; y < image.height; y += image.height / 24)
                seen[String(image.pixel(x, y))] = true
        return Object.keys(seen).length
    }

    function shoot(item, name, english) {
        waitForRendering(item)
        wait(200)
        const image = grabImage(item)
        image.save(TestObjects.screenshotPath(name + (english ? "-en" : "-zh")))
        verify(colourCount(image) > 3, "rendered " + colourCount(image) + " colours")
    }

    function test_pageScansWhenShown() {
        const page = TestObjects.page(false)
        const view = createTemporaryObject(pageComponent, test, { page: page })
        verify(page.loading)
        tryVerify(() => !page.loading, 6000)
        compare(page.rowCount(), 3)
        verify(!page.emptyVisible)
    }

    function test_screenshots_data() {
        return [
            { tag: "servers-page", kind: "page", empty: false },
            { tag: "servers-page-empty", kind: "page", empty: true },
            { tag: "opencode-form", kind: "form", state: "idle" },
            { tag: "opencode-form-connected", kind: "form", state: "polling" },
            { tag: "opencode-form-failing", kind: "form", state: "failing" },
        ]
    }

    function test_screenshots(data) {
        for (const english of [false, true]) {
            TestObjects.setEnglish(english)
            let item
            if (data.kind === "page") {
                const page = TestObjects.page(data.empty)
                item = createTemporaryObject(pageComponent, test, { page: page })
                tryVerify(() => !page.loading, 6000)
            } else {
                item = createTemporaryObject(formComponent, test, { store: TestObjects.store(data.state) })
            }
            shoot(item, data.tag, english)
            TestObjects.setEnglish(false)
        }
    }

    // The stop confirmation is a sheet in the theme's colours, light and dark, with its buttons
    // inside its border.
    function test_stopConfirmationFollowsTheAppearance() {
        for (const dark of [false, true]) {
            for (const english of [false, true]) {
                TestObjects.setDark(dark)
                TestObjects.setEnglish(english)
                const page = TestObjects.stoppablePage()
                const item = createTemporaryObject(pageComponent, test, { page: page })
                tryVerify(() => !page.loading, 6000)
                compare(page.rowCount(), 1)
                verify(page.data(page.index(0, 0), 259 /* canStop */), "the runtime may be stopped")
                page.askStop(0)
                verify(page.confirmationVisible)
                waitForRendering(item)
                wait(300)
                const image = grabImage(item)
                image.save(TestObjects.screenshotPath("servers-stop-" + (dark ? "dark" : "light")
                                                      + (english ? "-en" : "-zh")))
                // Inside the sheet, left of its text: the sheet's own fill.
                const fill = Qt.color(image.pixel(item.width / 2 - 200, item.height / 2))
                verify(dark ? fill.hslLightness < 0.3 : fill.hslLightness > 0.8,
                       "sheet fill " + fill + " in " + (dark ? "dark" : "light"))
                page.cancelStop()
                verify(!page.confirmationVisible)
            }
        }
        TestObjects.setDark(false)
        TestObjects.setEnglish(false)
    }
}

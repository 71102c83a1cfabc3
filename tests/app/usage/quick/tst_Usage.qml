import QtQuick
import QtTest
import Ferrolune.Design
import Ferrolune.Usage
import Ferrolune.UsageTests

TestCase {
    id: test

    name: "Usage"
    width: 960
    height: 900
    visible: true
    when: windowShown

    Component {
        id: pageComponent

        Rectangle {
            property alias store: view.store
            property alias view: view

            width: 960
            height: 900
            color: LuneTheme.background

            UsageView {
                id: view

                anchors.fill: parent
            }
        }
    }

    function find(item, name) {
        if (item.objectName === name)
            return item
        for (let index = 0; index < item.children.length; ++index) {
            const found = find(item.children[index], name)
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

    function cleanup() {
        TestObjects.setEnglish(false)
    }

    function test_tabSwitchKeepsHeaderAndRows() {
        const page = createTemporaryObject(pageComponent, test, { store: TestObjects.demo() })
        const rows = find(page, "providerRows")
        verify(find(page, "usageHeader").visible)
        verify(rows.visible)
        verify(find(page, "quotaTab").visible)
        page.view.model.page = "trend"
        verify(find(page, "usageHeader").visible)
        verify(rows.visible)
        verify(!find(page, "quotaTab").visible)
        verify(find(page, "trendTab").visible)
    }

    function test_kimiHelpCopiesTheCommand() {
        const store = TestObjects.demo()
        const page = createTemporaryObject(pageComponent, test, { store: store })
        const button = find(page, "recoveryButton")
        verify(button.visible)
        mouseClick(button)
        const help = find(page, "provider-kimi-code").kimiHelp
        tryVerify(() => help.opened)
        const copy = find(help.contentItem, "copyLoginCommand")
        mouseClick(copy)
        verify(TestObjects.calls(store).indexOf("copyText kimi login") >= 0)
    }

    function test_hoverShowsTheDay() {
        const page = createTemporaryObject(pageComponent, test, { store: TestObjects.scanning() })
        page.view.model.page = "trend"
        waitForRendering(page)
        const chart = find(page, "trendChart")
        verify(chart)
        const card = find(chart, "hoverCard")
        const rule = find(chart, "selectionRule")
        // The pointer starts outside the chart, enters it, then rests on the last day.
        mouseMove(page, 5, 5)
        tryVerify(() => !card.visible)
        mouseMove(chart, chart.width / 2, chart.height / 2)
        mouseMove(chart, chart.width - 20, chart.height / 2)
        tryVerify(() => card.visible)
        verify(rule.visible)
        compare(find(card, "hoverTokens").text, "7,300")
        mouseMove(page, 5, 5)
        tryVerify(() => !card.visible)
        verify(!rule.visible)
    }

    function test_accountLabelIsLiteral() {
        const page = createTemporaryObject(pageComponent, test, { store: TestObjects.scanning() })
        const label = find(find(page, "card-codex"), "accountLabel")
        compare(label.text, "<b>x</b>")
        compare(label.textFormat, Text.PlainText)
    }

    // An empty quota tab with agents connected names why it is empty, whole, in either language
    // and look at the smallest window's width.
    function test_anEmptyQuotaTabWithSourcesConnected() {
        for (const look of ["codex", "black"]) {
            TestObjects.setAppearance(look)
            for (const english of [false, true]) {
                TestObjects.setEnglish(english)
                const page = createTemporaryObject(pageComponent, test,
                                                   { store: TestObjects.connectedWithoutQuota(), width: 680 })
                const empty = find(page, "usageEmpty")
                verify(empty.visible)
                const detail = page.view.model.emptyState.detail
                verify(detail.length > 0)
                verify(detail.indexOf(english ? "Connect a source" : "连接来源后") < 0, detail)
                waitForRendering(page)
                grabImage(page).save(TestObjects.screenshotPath("usage-quota-empty-connected" + (english ? "-en-" : "-zh-")
                                                                + look))
                page.destroy()
            }
        }
        TestObjects.setEnglish(false)
        TestObjects.setAppearance("codex")
    }

    function test_screenshots_data() {
        return [
            { tag: "usage-quota", store: "demo", page: "quota" },
            { tag: "usage-trend", store: "demo", page: "trend" },
            { tag: "usage-trend-scanning", store: "scanning", page: "trend" },
        ]
    }

    function test_screenshots(data) {
        for (const look of ["codex", "black"]) {
            TestObjects.setAppearance(look)
            let previous = null
            for (const english of [false, true]) {
                TestObjects.setEnglish(english)
                const store = data.store === "demo" ? TestObjects.demo() : TestObjects.scanning()
                const page = createTemporaryObject(pageComponent, test, { store: store })
                page.view.model.page = data.page
                if (data.page === "trend") {
                    const chart = find(page, "trendChart")
                    waitForRendering(page)
                    mouseMove(page, 5, 5)
                    mouseMove(chart, chart.width * 0.7, chart.height / 2)
                    tryVerify(() => find(chart, "hoverCard").visible)
                } else {
                    // The sign-in help, open over the quota cards.
                    mouseClick(find(page, "recoveryButton"))
                    tryVerify(() => find(page, "provider-kimi-code").kimiHelp.opened)
                }
                waitForRendering(page)
                wait(200)
                const image = grabImage(page)
                image.save(TestObjects.screenshotPath(data.tag + (english ? "-en-" : "-zh-") + look))
                verify(colourCount(image) > 3, "rendered " + colourCount(image) + " colours")
                if (previous)
                    verify(!image.equals(previous), "the languages look alike")
                previous = image
                page.destroy()
            }
        }
        TestObjects.setAppearance("codex")
    }
}

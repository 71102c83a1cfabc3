import QtQuick
import QtTest
import Ferrolune.Panel
import Ferrolune.Testing

Item {
    id: root

    // The store as the panel models name it: inside a model, `store` is the model's own.
    readonly property alias panelStore: store

    width: 720
    height: 400

    FakePanelStore {
        id: store

        demo: false
    }

    Component {
        id: viewComponent

        CompactPanelView {
            width: 680
            height: 320
            model: CompactPanelModel {
                store: root.panelStore
            }
        }
    }

    Component {
        id: dockComponent

        PanelDockModel {}
    }

    SignalSpy {
        id: toggles

        signalName: "toggleRequested"
    }

    TestCase {
        name: "CompactPanelView"
        when: windowShown

        function createView(phase) {
            const view = createTemporaryObject(viewComponent, root)
            view.model.phase = phase
            toggles.clear()
            toggles.target = view
            return view
        }

        function test_stripClickToggles() {
            store.useRunningTasks(["codex"], 1)
            const view = createView(LuneCompactPhase.Resident)
            mouseClick(view, 60, 18)
            compare(toggles.count, 1)
            mouseClick(view, 600, 18)
            compare(toggles.count, 2, "empty parts of the strip count")
        }

        // The strip's tip opens below the strip, in both of the strip's states, so the strip's
        // own text stays in sight, and goes with the pointer.
        function test_stripTipLeavesTheStripInSight_data() {
            return [
                {tag: "at work", agents: ["codex"]},
                {tag: "idle", agents: []},
            ]
        }

        function test_stripTipLeavesTheStripInSight(data) {
            failOnWarning(/.*/)
            store.useRunningTasks(data.agents, 1)
            const view = createView(LuneCompactPhase.Resident)
            let strip = null
            tryVerify(() => (strip = findChild(view, "residentStrip")) !== null)
            const tip = findChild(strip, "stripToolTip")
            verify(tip !== null)
            mouseMove(strip, strip.width / 2 - 100, strip.height / 2)
            tryVerify(() => tip.visible)
            const top = strip.mapToGlobal(0, 0)
            const bottom = strip.mapToGlobal(strip.width, strip.height)
            verify(tip.y >= bottom.y, "tip at " + tip.y + ", strip down to " + bottom.y)
            verify(tip.height > 0 && tip.width > 0)
            fuzzyCompare(tip.x + tip.width / 2, (top.x + bottom.x) / 2, 1)
            mouseMove(view, 10, view.height - 10)
            tryVerify(() => !tip.visible)
        }

        function test_cardClickSelectsAndExpands() {
            store.useRunningTasks(["codex", "claude"], 1)
            const view = createView(LuneCompactPhase.Preview)
            // The grid makes its cards once it is laid out, none ahead of its view.
            tryVerify(() => findChild(view, "providerCard-claude"))
            const card = findChild(view, "providerCard-claude")
            verify(!card.selected)
            mouseClick(card)
            compare(toggles.count, 1)
            view.model.phase = LuneCompactPhase.Expanded
            tryVerify(() => findChild(view, "providerCard-claude").selected)
            verify(!findChild(view, "providerCard-codex").selected)
        }

        // The opened panel is as tall as its page needs, also after a preview: the card's place
        // is not kept, and the page's last control shows whole.
        function test_openedHeightFollowsTheContent_data() {
            return [
                {tag: "usage, nobody at work", page: "用量", agents: [], last: "connectAgents"},
                {tag: "activity, nothing running", page: "对话", agents: [], last: "viewAllActivity"},
                {tag: "usage, two agents", page: "用量", agents: ["codex", "claude"], last: "viewTrends"},
                {tag: "pick up later", page: "接着做", agents: ["codex"], last: "continuityEmpty", centred: true},
            ]
        }

        function test_openedHeightFollowsTheContent(data) {
            store.useRunningTasks(data.agents, 1)
            const view = createView(LuneCompactPhase.Preview)
            tryVerify(() => findChild(view, "hoverPreviewCard") !== null)
            waitForRendering(view)
            view.model.phase = LuneCompactPhase.Expanded
            const dock = createTemporaryObject(dockComponent, root, {panel: view.model})
            dock.select(data.page)
            const content = findChild(view, "panelContent")
            tryVerify(() => findChild(view, data.last) !== null && findChild(view, data.last).visible)
            const last = findChild(view, data.last)
            waitForRendering(view)
            const grid = view.model.providerGrid.gridHeight
            compare(content.mapToItem(view, 0, 0).y, view.model.topInset + 36 + grid + 6,
                    "the content starts below the header and the grid")
            tryVerify(() => last.mapToItem(content, 0, last.height).y <= content.height, 1000,
                      "the last control shows whole")
            verify(view.model.desiredHeight - 56 <= content.mapToItem(view, 0, 0).y + content.height + 10 + 1,
                   "and no more room than the page needs")
            if (data.centred)
                verify(Math.abs(last.mapToItem(content, last.width / 2, 0).x - content.width / 2) < 1,
                       "the empty state stands in the middle")
        }

        function test_previewHeightFollowsTheCard_data() {
            return [
                {tag: "idle", agents: [], count: 0},
                {tag: "one task", agents: ["codex"], count: 1},
                {tag: "three agents", agents: ["codex", "claude", "trae"], count: 1},
            ]
        }

        function test_previewHeightFollowsTheCard(data) {
            store.useRunningTasks(data.agents, data.count)
            const view = createView(LuneCompactPhase.Preview)
            tryVerify(() => findChild(view, "hoverPreviewCard") !== null)
            const card = findChild(view, "hoverPreviewCard")
            waitForRendering(view)
            compare(view.model.desiredHeight,
                    view.model.topInset + 36 + view.model.providerGrid.gridHeight + card.implicitHeight)
            compare(card.mapToItem(view, 0, card.height).y, view.model.desiredHeight)
            // Its blank margins open the panel like its text.
            mouseClick(card, 8, card.height - 4)
            compare(toggles.count, 1)
            mouseClick(card, card.width / 2, card.height / 2)
            compare(toggles.count, 2)
        }

        function test_outsideTextShowsLiterallyOnOneLine() {
            store.useRunningTasks([], 0)
            store.addRunningTask("a", "<b>x</b>", "<i>title</i>")
            store.addRunningTask("b", "y".repeat(10000), "label")
            const view = createView(LuneCompactPhase.Preview)
            tryVerify(() => findChild(view, "providerCard-<b>x</b>"))
            const tagged = findChild(findChild(view, "providerCard-<b>x</b>"), "cardName")
            verify(tagged)
            compare(tagged.text, "<b>x</b>")
            compare(tagged.textFormat, Text.PlainText)
            compare(tagged.lineCount, 1)
            const lengthy = findChild(findChild(view, "providerCard-" + "y".repeat(10000)), "cardName")
            verify(lengthy)
            compare(lengthy.text.length, 10000)
            compare(lengthy.lineCount, 1)
            verify(lengthy.truncated)
            verify(lengthy.width < 300)
        }
    }
}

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

        function test_cardClickSelectsAndExpands() {
            store.useRunningTasks(["codex", "claude"], 1)
            const view = createView(LuneCompactPhase.Preview)
            const card = findChild(view, "providerCard-claude")
            verify(card)
            verify(!card.selected)
            mouseClick(card)
            compare(toggles.count, 1)
            view.model.phase = LuneCompactPhase.Expanded
            tryVerify(() => findChild(view, "providerCard-claude").selected)
            verify(!findChild(view, "providerCard-codex").selected)
        }

        function test_outsideTextShowsLiterallyOnOneLine() {
            store.useRunningTasks([], 0)
            store.addRunningTask("a", "<b>x</b>", "<i>title</i>")
            store.addRunningTask("b", "y".repeat(10000), "label")
            const view = createView(LuneCompactPhase.Preview)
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

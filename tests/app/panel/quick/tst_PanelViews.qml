import QtQuick
import QtTest
import Ferrolune.Panel
import Ferrolune.Testing

Item {
    id: root

    // The store as the panel models name it: inside a model, `store` is the model's own.
    readonly property alias panelStore: store

    width: 720
    height: 700

    FakePanelStore {
        id: store

        demo: false
    }

    Component {
        id: viewComponent

        CompactPanelView {
            width: 680
            height: 640
            model: CompactPanelModel {
                store: root.panelStore
            }
        }
    }

    Component {
        id: overviewComponent

        TaskOverviewView {
            property alias panel: taskModel.panel

            task: TaskViewModel {
                id: taskModel

                taskID: "codex-0"
            }
        }
    }

    SignalSpy {
        id: toggles

        signalName: "toggleRequested"
    }

    TestCase {
        name: "PanelViews"
        when: windowShown

        function createView(phase) {
            const view = createTemporaryObject(viewComponent, root)
            view.model.phase = phase
            toggles.clear()
            toggles.target = view
            return view
        }

        function test_rowShowsTheDetailAndBackLeavesIt() {
            store.useRunningTasks(["codex"], 1)
            const view = createView(LuneCompactPhase.Expanded)
            const back = findChild(view, "headerBack")
            tryVerify(() => back.visible, 1000, "one running task opens on its detail")
            mouseClick(back)
            tryVerify(() => !back.visible)
            const row = findChild(view, "sessionRow-codex-0")
            verify(row)
            // The list replaces the detail and the window's height follows it: click once laid out.
            waitForRendering(view)
            mouseClick(row)
            tryVerify(() => back.visible)
            verify(findChild(view, "viewActivity"))
            mouseClick(back)
            tryVerify(() => !back.visible)
        }

        function test_blankMarginOfTheCardOpensThePanel() {
            store.useRunningTasks(["codex"], 1)
            const view = createView(LuneCompactPhase.Preview)
            const card = findChild(view, "hoverPreviewCard")
            verify(card)
            mouseClick(card, card.width - 8, card.height - 6)
            compare(toggles.count, 1)
            mouseClick(card, 8, card.height / 2)
            compare(toggles.count, 2)
        }

        function test_narrowWidthPutsTheMetricsOnASecondLine() {
            store.useRunningTasks(["codex"], 1)
            store.sampleCodexResources(12.34, 512 * 1024 * 1024)
            const view = createView(LuneCompactPhase.Preview)
            const overview = createTemporaryObject(overviewComponent, root, {width: 640, panel: view.model})
            tryVerify(() => findChild(overview, "metadataOneLine").visible)
            verify(!findChild(overview, "metadataTwoLines").visible)
            overview.width = 240
            tryVerify(() => findChild(overview, "metadataTwoLines").visible)
            verify(!findChild(overview, "metadataOneLine").visible)
        }

        function test_outsideTitlesStayPlainOnOneLine() {
            const lengthy = "<b>x</b>" + "y".repeat(10000)
            store.useRunningTasks([], 0)
            store.addRunningTask("codex-0", "codex", lengthy)
            const preview = createView(LuneCompactPhase.Preview)
            const title = findChild(preview, "taskTitle")
            verify(title)
            compare(title.text, lengthy)
            compare(title.textFormat, Text.PlainText)
            compare(title.lineCount, 1)
            verify(title.truncated)

            store.addRunningTask("claude-0", "claude", "<b>x</b>")
            const rows = createView(LuneCompactPhase.Preview)
            const rowTitle = findChild(findChild(rows, "previewProvider-codex"), "previewTitle")
            verify(rowTitle)
            compare(rowTitle.text, lengthy)
            compare(rowTitle.textFormat, Text.PlainText)
            compare(rowTitle.lineCount, 1)
            verify(rowTitle.truncated)
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtTest
import Ferrolune.Design
import Ferrolune.Tools
import Ferrolune.ToolsTests

TestCase {
    id: test

    name: "Tools"
    width: 900
    height: 680
    visible: true
    when: windowShown

    Component {
        id: quickComponent
        Rectangle {
            property alias page: view.page
            width: 900
            height: 680
            color: LuneTheme.background
            LuneQuickActionsView {
                id: view
                anchors.fill: parent
            }
        }
    }

    Component {
        id: viewsComponent
        Rectangle {
            property alias page: view.page
            width: 900
            height: 680
            color: LuneTheme.background
            LuneSavedViewsView {
                id: view
                anchors.fill: parent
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

    function shoot(item, name, english, dark) {
        waitForRendering(item)
        wait(200)
        const image = grabImage(item)
        image.save(TestObjects.screenshotPath(name + (english ? "-en" : "-zh") + (dark ? "-dark" : "-light")))
        verify(colourCount(image) > 3, "rendered " + colourCount(image) + " colours")
    }

    function test_stopShowsStoppingThenStopped() {
        const page = TestObjects.quickPage(false)
        const item = createTemporaryObject(quickComponent, test, { page: page })
        page.run(0)
        const status = () => findChild(item, "runStatus")
        tryVerify(() => status() !== null && status().text === "运行中", 5000)
        page.stop(0)
        compare(status().text, "正在停止…")
        tryVerify(() => status().text === "已停止 · 退出码 143", 10000)
    }

    function test_dismissedSheetOpensAgain() {
        const page = TestObjects.quickPage(false)
        const item = createTemporaryObject(quickComponent, test, { page: page })
        const editor = findChild(item, "commandEditor")
        page.add()
        tryVerify(() => editor.opened)
        editor.close()
        tryVerify(() => !page.editorOpen, 2000, "dismissing the sheet drops the working copy")
        page.add()
        tryVerify(() => editor.opened)
        page.cancelEditor()
        tryVerify(() => !editor.visible)
    }

    function test_paneButtonsFollowThePaneCount() {
        const page = TestObjects.viewsPage(true)
        const item = createTemporaryObject(viewsComponent, test, { page: page })
        page.add()
        const editor = findChild(item, "workspaceEditor")
        verify(editor !== null)
        tryVerify(() => editor.opened)
        const button = name => findChild(editor.contentItem, name)
        tryVerify(() => button("removePane") !== null)
        verify(!button("removePane").enabled, "one pane stays")
        verify(button("addPane").enabled)
        for (let pane = 1; pane < 6; ++pane)
            page.addPane()
        tryVerify(() => !button("addPane").enabled, 2000, "six panes at most")
        verify(button("removePane").enabled)
        page.cancelEditor()
    }

    // Typed key by key, as a user does: every field keeps each keystroke and the saved
    // workspace holds the whole text.
    function typeInto(field, text) {
        mouseClick(field)
        tryVerify(() => field.activeFocus, 2000, "the field takes the keyboard")
        field.selectAll()
        for (const character of text)
            keyClick(character)
    }

    function test_typedPathsReachTheSavedWorkspace() {
        const page = TestObjects.viewsPage(true)
        const item = createTemporaryObject(viewsComponent, test, { page: page })
        page.add()
        const editor = findChild(item, "workspaceEditor")
        tryVerify(() => editor.opened)
        const child = name => findChild(editor.contentItem, name)
        tryVerify(() => child("paneDirectory-0") !== null)
        typeInto(child("workspaceName"), "webshop")
        mouseClick(child("addPane"))
        tryVerify(() => child("paneDirectory-1") !== null)
        // Placed below the first at the next frame, as a person meets it.
        tryVerify(() => child("paneDirectory-1").mapToItem(child("paneDirectory-0"), 0, 0).y > 0)
        typeInto(child("paneDirectory-0"), "/home/user/code/webshop")
        typeInto(child("paneCommand-0"), "npm run dev")
        typeInto(child("paneDirectory-1"), "/srv/api")
        compare(child("paneDirectory-0").text, "/home/user/code/webshop")
        mouseClick(child("saveWorkspace"))
        tryVerify(() => !page.editorOpen, 2000, page.errorText)
        compare(TestObjects.savedPanes(page, "webshop"),
                ["/home/user/code/webshop", "npm run dev", "/srv/api", ""])
    }

    // Saving one more workspace and opening one rebuild the listed cards and their panes;
    // nothing prints a warning meanwhile.
    function test_savingAndOpeningPrintNothing() {
        failOnWarning(/.*/)
        const page = TestObjects.openingPage()
        const item = createTemporaryObject(viewsComponent, test, { page: page })
        waitForRendering(item)
        mouseClick(findChild(item, "addWorkspace"))
        const editor = findChild(item, "workspaceEditor")
        tryVerify(() => editor.opened)
        const child = name => findChild(editor.contentItem, name)
        tryVerify(() => child("workspaceName") !== null)
        typeInto(child("workspaceName"), "third")
        mouseClick(child("saveWorkspace"))
        tryVerify(() => !page.editorOpen, 2000, page.errorText)
        compare(page.rowCount(), 3)
        waitForRendering(item)
        mouseClick(findChild(item, "previewWorkspace"))
        const preview = findChild(item, "workspacePreview")
        tryVerify(() => preview.opened)
        mouseClick(findChild(preview.contentItem, "openInTerminal"))
        tryVerify(() => page.statusText === "已将 2/2 个目录交给终端；实际窗口和命令结果请在终端中查看。", 20000,
                  page.statusText + page.errorText)
        waitForRendering(item)
    }

    function test_typedQuickCommandFieldsAreKept() {
        const page = TestObjects.quickPage(false)
        const item = createTemporaryObject(quickComponent, test, { page: page })
        page.add()
        const editor = findChild(item, "commandEditor")
        tryVerify(() => editor.opened)
        const child = name => findChild(editor.contentItem, name)
        typeInto(child("commandName"), "build")
        typeInto(child("commandDirectory"), "/home/user/code/webshop")
        typeInto(child("commandText"), "make all")
        compare(page.editorDirectory, "/home/user/code/webshop")
        compare(page.editorCommand, "make all")
        compare(page.editorName, "build")
        page.cancelEditor()
    }

    // A page taller than its window shows its bar, as the other pages do, and the cards keep
    // clear of it.
    function test_aLongListShowsItsScrollBar() {
        const item = createTemporaryObject(quickComponent, test, { page: TestObjects.quickPage(true), height: 380 })
        const view = item.children[0]
        tryVerify(() => view.ScrollBar.vertical.size < 1)
        verify(view.ScrollBar.vertical.visible)
        compare(view.ScrollBar.vertical.policy, ScrollBar.AlwaysOn)
        const card = view.contentChildren[0]
        verify(card.x + card.width <= view.ScrollBar.vertical.x, card.x + card.width)
    }

    // The name, directory and command fields of the workspace sheet are one width.
    function test_workspaceFieldsAreOneWidth() {
        const page = TestObjects.viewsPage(true)
        const item = createTemporaryObject(viewsComponent, test, { page: page })
        page.add()
        const editor = findChild(item, "workspaceEditor")
        tryVerify(() => editor.opened)
        const child = name => findChild(editor.contentItem, name)
        tryVerify(() => child("paneCommand-0") !== null)
        for (const name of ["paneDirectory-0", "paneCommand-0"]) {
            tryVerify(() => child(name).width === child("workspaceName").width, 2000,
                      name + " " + child(name).width + " beside " + child("workspaceName").width)
            compare(child(name).mapToItem(null, 0, 0).x, child("workspaceName").mapToItem(null, 0, 0).x, name)
        }
        page.cancelEditor()
    }

    function test_screenshots_data() {
        return [
            { tag: "quick-commands", kind: "quick" },
            { tag: "quick-command-editor", kind: "quick", sheet: true },
            { tag: "terminal-workspaces", kind: "views", terminal: true },
            { tag: "terminal-workspaces-no-terminal", kind: "views", terminal: false },
            { tag: "terminal-workspace-editor", kind: "views", terminal: true, sheet: true },
            { tag: "terminal-workspace-preview", kind: "views", terminal: true, preview: true },
        ]
    }

    function test_screenshots(data) {
        for (const dark of [false, true]) {
            for (const english of [false, true]) {
                TestObjects.setDark(dark)
                TestObjects.setEnglish(english)
                let item
                if (data.kind === "quick") {
                    const page = TestObjects.quickPage(true)
                    item = createTemporaryObject(quickComponent, test, { page: page })
                    if (data.sheet)
                        page.edit(1)
                } else {
                    const page = TestObjects.viewsPage(data.terminal)
                    item = createTemporaryObject(viewsComponent, test, { page: page })
                    if (data.sheet)
                        page.edit(0)
                    if (data.preview)
                        page.preview(0)
                }
                shoot(item, data.tag, english, dark)
                item.destroy()
            }
        }
        TestObjects.setEnglish(false)
        TestObjects.setDark(false)
    }
}

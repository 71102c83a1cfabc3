import QtQuick
import QtTest
import Ferrolune.Workbench
import Ferrolune.WorkbenchTests

TestCase {
    id: test
    name: "ConversationReader"
    when: windowShown
    width: 680
    height: 620
    visible: true

    Component {
        id: readerComponent
        LuneConversationReader {
            width: 680
            height: 620
        }
    }

    Component {
        id: chooserComponent
        LunePopoutChooser {
            width: 680
            height: 620
        }
    }

    // The examples, and a session beside the copy of it imported from a file.
    function test_chooserScreenshots() {
        for (const dark of [false, true]) {
            for (const english of [false, true]) {
                TestStores.setDark(dark)
                TestStores.setEnglish(english)
                const imported = TestStores.many(3)
                TestStores.importCopy(imported)
                for (const [kind, store] of [["", TestStores.demo()], ["-imported", imported]]) {
                    const chooser = createTemporaryObject(chooserComponent, test, { store: store })
                    waitForRendering(chooser)
                    verify(chooser.model.rowCount() > 0)
                    verify(!chooser.model.showsPlaceholder)
                    const image = grabImage(chooser)
                    image.save(TestStores.screenshotPath("popout-chooser" + kind + (english ? "-en" : "-zh")
                                                         + (dark ? "-dark" : "")))
                    verify(colourCount(image) > 3)
                    chooser.destroy()
                }
            }
        }
        TestStores.setEnglish(false)
        TestStores.setDark(false)
    }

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
        const id = TestStores.sessionWithMessages(store)
        verify(id.length > 0)
        const reader = createTemporaryObject(readerComponent, test, { store: store, sessionId: id })
        waitForRendering(reader)
        verify(reader.model.available)
        verify(reader.model.rowCount() > 0)
        const image = grabImage(reader)
        image.save(TestStores.screenshotPath(english ? "reader-en" : "reader-zh"))
        compare(image.width, 680)
        verify(colourCount(image) > 3, "rendered " + colourCount(image) + " colours")
        TestStores.setEnglish(false)
        return image
    }

    function test_screenshots() {
        const chinese = screenshot(false)
        const english = screenshot(true)
        verify(!chinese.equals(english), "the two languages differ")
    }

    // A search that matches no message says so where the messages were, and the messages come
    // back with the search cleared.
    function test_searchWithoutMatchSaysSo() {
        const store = TestStores.demo()
        const id = TestStores.sessionWithMessages(store)
        const reader = createTemporaryObject(readerComponent, test, { store: store, sessionId: id })
        waitForRendering(reader)
        const noMatches = findChild(reader, "noMatches")
        verify(!noMatches.visible)
        reader.model.query = "zzz-nothing-like-this"
        tryVerify(() => noMatches.visible)
        compare(noMatches.title, "没有匹配的内容")
        verify(!findChild(reader, "messages").visible)
        verify(findChild(reader, "queryField").visible)
        reader.model.query = ""
        tryVerify(() => findChild(reader, "messages").visible)
        verify(!noMatches.visible)
    }

    // A person scrolls a long Codex conversation and types a search that matches nothing
    // while the rows below the window are still being built: nothing prints a warning.
    function test_typingWhileRowsAreBuiltPrintsNothing() {
        failOnWarning(/.*/)
        const store = TestStores.codexConversation(40)
        TestStores.holdIncubation(test)
        const reader = createTemporaryObject(readerComponent, test,
                                             { store: store, sessionId: TestStores.sessionWithMessages(store) })
        waitForRendering(reader)
        const messages = findChild(reader, "messages")
        tryVerify(() => messages.itemAtIndex(0) !== null)
        messages.contentY += 40
        const field = findChild(reader, "queryField")
        mouseClick(field)
        tryVerify(() => field.activeFocus)
        for (const character of "zq")
            keyClick(character)
        tryVerify(() => findChild(reader, "noMatches").visible)
    }

    function cleanup() {
        TestStores.releaseIncubation(test)
    }

    // With nothing to read and no source to return to, the reader says why instead of asking for
    // a click; the disabled button still tells it on hover.
    function test_emptyReaderNamesNoMissingControl() {
        const store = TestStores.demo()
        const id = TestStores.sessionWithoutMessages(store)
        verify(id.length > 0)
        const reader = createTemporaryObject(readerComponent, test, { store: store, sessionId: id })
        waitForRendering(reader)
        const empty = findChild(reader, "noMessages")
        verify(empty.visible)
        compare(empty.detail, "示例仅展示界面，不会打开真实对话。")
        verify(!findChild(reader, "readButton").visible)
        const back = findChild(reader, "returnButton")
        verify(!back.enabled)
        mouseMove(back, back.width / 2, back.height / 2)
        tryVerify(() => findChild(reader, "returnTip").visible)
        compare(findChild(reader, "returnTip").text, reader.model.returnDetail)
    }
}

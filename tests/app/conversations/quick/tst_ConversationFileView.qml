import QtQuick
import QtQuick.Controls
import QtTest
import Ferrolune.Conversations
import Ferrolune.Design
import Ferrolune.ConversationsTests

TestCase {
    id: testCase

    name: "ConversationFileView"
    when: windowShown
    width: 640
    height: 620

    Component {
        id: windowComponent

        ApplicationWindow {
            property alias view: view
            required property QtObject fileModel

            width: 640
            height: 620
            visible: true

            SelectedConversationFileView {
                id: view

                x: 40
                y: 40
                width: 560
                model: fileModel
            }
        }
    }

    function visibleItems(item, accept, found) {
        if (!item || !item.visible)
            return found
        if (accept(item))
            found.push(item)
        for (let i = 0; i < item.children.length; ++i)
            visibleItems(item.children[i], accept, found)
        return found
    }

    // Everything on screen, the overlay with the sheet included.
    function shown(window, accept) {
        return visibleItems(window.contentItem.parent, accept, [])
    }

    function button(window, label) {
        const found = shown(window, item => typeof item.clicked === "function" && item.text === label)
        verify(found.length === 1, "one visible button \"" + label + "\", found " + found.length)
        return found[0]
    }

    // A window over a store that has just previewed the log, its sheet open.
    function previewWindow() {
        const model = TestObjects.previewing()
        tryVerify(() => !TestObjects.operationRunning(), 10000)
        tryVerify(() => model.reviewKey !== "")
        const window = createTemporaryObject(windowComponent, testCase, { fileModel: model })
        verify(window)
        window.requestActivate()
        tryVerify(() => window.active)
        tryVerify(() => shown(window, item => item instanceof SelectedConversationFileReview).length === 1)
        return window
    }

    function saved(window) {
        mouseClick(button(window, window.fileModel.review.confirmLabel))
        tryVerify(() => !TestObjects.operationRunning(), 10000)
        tryCompare(window.fileModel, "reviewKey", "")
        compare(TestObjects.savedSessions(), 1)
    }

    function cleanup() {
        TestObjects.setEnglish(false)
    }

    // Markup in a file name or a conversation is shown as the characters it is, never rendered.
    function test_markup_shows_literally_data() {
        return [{ tag: "zh", english: false }, { tag: "en", english: true }]
    }
    function test_markup_shows_literally(data) {
        TestObjects.setEnglish(data.english)
        const window = previewWindow()
        const literal = item => typeof item.text === "string" && item.text.indexOf("<b>x<") >= 0
        const inSheet = shown(window, literal)
        verify(inSheet.length >= 2, "file name and title on the sheet, found " + inSheet.length)
        for (const item of inSheet)
            compare(item.textFormat, Text.PlainText, item.text)
        verify(inSheet.some(item => item.text === TestObjects.fileName()))
        verify(inSheet.some(item => item.text.indexOf("<b>x</b>") >= 0), inSheet.map(item => item.text).join(" | "))

        saved(window)
        tryVerify(() => shown(window, item => item instanceof SelectedConversationFileReview).length === 0)
        const onCard = shown(window, literal)
        verify(onCard.length >= 1, "the source line names the file")
        for (const item of onCard) {
            compare(item.textFormat, Text.PlainText, item.text)
            verify(item.text.indexOf(TestObjects.fileName()) >= 0, item.text)
        }
    }

    // Escape on the sheet drops the preview; nothing reaches the archive.
    function test_escape_cancels_the_preview() {
        const window = previewWindow()
        keyClick(Qt.Key_Escape)
        tryCompare(window.fileModel, "reviewKey", "")
        tryVerify(() => shown(window, item => item instanceof SelectedConversationFileReview).length === 0)
        compare(TestObjects.savedSessions(), 0)
        compare(window.fileModel.card.following, false)
    }

    // The sheet's cancel button does what Escape does.
    function test_cancel_button_cancels_the_preview() {
        const window = previewWindow()
        mouseClick(button(window, Localized.text("取消")))
        tryCompare(window.fileModel, "reviewKey", "")
        compare(TestObjects.savedSessions(), 0)
    }

    // Confirming saves; the card's refresh is offered, and is off while a read runs.
    function test_buttons_follow_the_card() {
        const window = previewWindow()
        verify(button(window, window.fileModel.review.confirmLabel).enabled)
        saved(window)
        const model = window.fileModel
        compare(model.card.following, true)
        compare(model.card.offersPreviewAgain, false)
        const refresh = button(window, Localized.text("刷新"))
        compare(refresh.enabled, model.card.primaryEnabled)
        verify(refresh.enabled)
        verify(button(window, Localized.text("断开")).enabled)

        TestObjects.append()
        TestObjects.refresh()
        if (TestObjects.operationRunning())
            compare(refresh.enabled, false)
        tryVerify(() => !TestObjects.operationRunning(), 10000)
        tryCompare(refresh, "enabled", true)

        mouseClick(button(window, Localized.text("断开")))
        tryVerify(() => !TestObjects.operationRunning(), 10000)
        tryCompare(model.card, "following", false)
        compare(shown(window, item => typeof item.clicked === "function" && item.text === Localized.text("刷新")).length, 0)
    }
}

import QtQuick
import QtTest
import Ferrolune.Design
import Ferrolune.DesignTests

// What the interface's own type and dialogs show a reader, in both languages.
Item {
    id: stage

    width: 500
    height: 400

    TestCase {
        name: "Typography"
        when: windowShown

        Component {
            id: quoteComponent

            // U+201C at 100 px: half an em in a Latin font, a whole one in a CJK font.
            Text {
                font.pixelSize: 100
                text: "\u201C"
            }
        }

        Component {
            id: dialogComponent

            LuneDialog {
                title: "无法导入对话"
                width: 300
                contentItem: Item {
                    implicitHeight: 40
                }
            }
        }

        Component {
            id: sentenceComponent

            Rectangle {
                width: 460
                height: 60
                color: LuneTheme.background

                Text {
                    x: 10
                    y: 10
                    font.pixelSize: 15
                    color: LuneTheme.text
                    text: Localized.text("保存后，状态设为“稍后提醒”。")
                }
            }
        }

        function cleanup() {
            Support.setEnglish(false)
        }

        // English quotes are drawn with a Latin font's glyphs and Chinese ones with the CJK font's
        // full-width glyphs; a text already shown follows each switch.
        function test_quotesTakeTheGlyphsOfTheLanguage() {
            Support.setEnglish(true)
            const quote = createTemporaryObject(quoteComponent, stage)
            verify(quote.implicitWidth < 75, "an English quote is " + quote.implicitWidth + " wide")
            Support.setEnglish(false)
            tryVerify(() => quote.implicitWidth >= 90, 5000, "a Chinese quote is " + quote.implicitWidth + " wide")
            Support.setEnglish(true)
            tryVerify(() => quote.implicitWidth < 75, 5000, "back in English the quote is " + quote.implicitWidth + " wide")
        }

        TextMetrics {
            id: metrics
        }

        // The sentence as a person reads it in each language, kept as a picture for a developer:
        // the catalog's words, whole in their frame, their quotation marks the language's glyphs
        // inside the sentence as alone (a whole em each in Chinese, under three quarters in
        // English).
        function test_aSentenceReadsInItsLanguage_data() {
            return [{ tag: "zh", english: false, text: "保存后，状态设为“稍后提醒”。" },
                    { tag: "en", english: true, text: "Saving sets the status to “Remind me later”." }]
        }

        function test_aSentenceReadsInItsLanguage(data) {
            Support.setEnglish(data.english)
            const sentence = createTemporaryObject(sentenceComponent, stage)
            const line = sentence.children[0]
            tryCompare(line, "text", data.text)
            verify(line.x + line.implicitWidth <= sentence.width - line.x,
                   "the sentence ends at " + (line.x + line.implicitWidth) + " of " + sentence.width)
            metrics.font = line.font
            metrics.text = line.text
            const quoted = metrics.advanceWidth
            metrics.text = line.text.replace(/[“”]/g, "")
            const mark = (quoted - metrics.advanceWidth) / 2 / line.font.pixelSize
            verify(data.english ? mark < 0.75 : mark >= 0.9,
                   "a quotation mark of the " + data.tag + " sentence is " + mark + " em wide")
            waitForRendering(sentence)
            const path = Support.screenshotPath("quotes-" + data.tag)
            if (path !== "")
                grabImage(sentence).save(path)
        }

        // A screen reader announces the dialog by its title, and by the new one once it changes.
        function test_aDialogIsNamedByItsTitle() {
            const dialog = createTemporaryObject(dialogComponent, stage)
            dialog.open()
            tryVerify(() => dialog.opened)
            const announced = dialog.background.parent
            compare(Support.accessibleName(announced), "无法导入对话")
            dialog.title = "停止这个进程？"
            compare(Support.accessibleName(announced), "停止这个进程？")
            dialog.announcedTitle = "确认导入对话"
            compare(Support.accessibleName(announced), "确认导入对话")
        }
    }
}

/*
 * Renders the conversation file view from a real session log and checks both of its faces, the
 * review sheet and the saved card, in two languages. Test data flows from a temporary log through
 * a file operation into the store, then through the workbench to the model that the QML view binds
 * to. Tests drive operations with run() and must call it before render(), since the view draws
 * whatever the model holds at that moment. The language selection is shared by the whole process,
 * so it is saved and restored around each test.
 */
#include "app/conversations/SelectedConversationFileModel.h"
#include "app/design/LuneAppSettings.h"
#include "app/workbench/FerroluneWorkbenchStore.h"
#include "core/conversations/ConversationFileConnection.h"
#include "core/conversations/ImportedSessionRepository.h"
#include "core/localization/LuneLocalization.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/shell/ScreenshotHarness.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

// Statically linked QML modules need this reference; without it the imports in render() could fail
// to resolve.
Q_IMPORT_QML_PLUGIN(Ferrolune_ConversationsPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_DesignPlugin)

namespace ferrolune {
namespace {

using namespace Qt::StringLiterals;
using Operation = ConversationFiles::FileOperation;

// Three records, one JSON object per line as JSONL requires. The reply mixes Latin and Chinese
// text, so both scripts are present whichever language is selected.
const std::string log =
    R"({"type":"session_meta","payload":{"id":"s","cwd":"/src/app","timestamp":"2024-05-01T10:00:00Z"}})"
    "\n"
    R"({"type":"response_item","timestamp":"2024-05-01T10:00:00Z","payload":{"type":"message","role":"user","content":[{"type":"input_text","text":"<b>Fix</b> the build on Linux"}]}})"
    "\n"
    R"({"type":"response_item","timestamp":"2024-05-01T10:01:00Z","payload":{"type":"message","role":"assistant","content":[{"type":"output_text","text":"The build now passes: the missing header was added and the tests run again. 构建已恢复，测试重新通过。"}]}})"
    "\n";

class SelectedConversationFileScreenshot : public testing::TestWithParam<LuneLanguage>
{
protected:
    // Creates the application once per process and leaves it alive, so a later suite with the same
    // check finds it through instance().
    static void SetUpTestSuite()
    {
        if (QCoreApplication::instance())
            return;
        // Qt reads these variables while the application is constructed, so they have to be set
        // before it. With a DISPLAY present, the platform choice is left alone.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QUICK_BACKEND", "software");
        // QApplication keeps references to argc and argv for its whole lifetime, so they must
        // outlive this function.
        static int argc = 1;
        static char name[] = "conversations_tests";
        static char* argv[] = {name, nullptr};
        // Widgets too: the file dialog's tests share this process.
        new QApplication(argc, argv);
    }

    void SetUp() override
    {
        m_previous = LuneLocalization::shared().selection();
        LuneLocalization::shared().setSelection(GetParam());
        test::writeFile(path, log);
        // Both factories are replaced before build(), so the store is built with a real repository
        // and a real connection.
        fakes.services().importedRepository = [](const QString& file) {
            return std::make_unique<ImportedSessionRepository>(file);
        };
        fakes.services().fileConnection = [] { return std::make_unique<ConversationFileConnection>(); };
        workbench = std::make_unique<FerroluneWorkbenchStore>(fakes.build(), settings);
        model.setStore(workbench.get());
        engine.addImportPath(u"qrc:/qt/qml"_s);
    }
    void TearDown() override
    {
        // The window goes before the language is switched back, so no live view has to react to
        // the change.
        window.reset();
        LuneLocalization::shared().setSelection(m_previous);
    }

    // Runs one operation to its end. A failed ASSERT here leaves this helper but not the calling
    // test, which is why callers check the model afterwards.
    void run(Operation operation)
    {
        ConversationFiles* files = fakes.store().conversationFiles();
        // The spy exists before the operation starts, so an early change signal is not missed. The
        // loop tests the flag itself because a signal may also announce the start.
        QSignalSpy done(files, &ConversationFiles::fileOperationRunningChanged);
        files->runFileOperation(std::move(operation));
        while (files->fileOperationRunning())
            ASSERT_TRUE(done.wait(10000));
        // The workbench publishes what the operation left now rather than at the next turn.
        workbench->window().refresh();
    }

    // Renders the view in a window of its own; the window stays open in `window`.
    QImage render()
    {
        window.reset();
        QQmlComponent component(&engine);
        component.setData(R"(
import QtQuick
import QtQuick.Controls
import Ferrolune.Design
import Ferrolune.Conversations
ApplicationWindow {
    required property SelectedConversationFileModel fileModel
    width: 640; height: 620; visible: true
    color: LuneTheme.background
    SelectedConversationFileView { x: 40; y: 40; width: 560; model: fileModel }
})",
                          QUrl(u"qrc:/screenshot.qml"_s));
        if (component.isError()) {
            ADD_FAILURE() << component.errorString().toStdString();
            return {};
        }
        // A required property has to be supplied at creation; setting fileModel afterwards would
        // be too late and creation would fail.
        window.reset(qobject_cast<QQuickWindow*>(
            component.createWithInitialProperties({{u"fileModel"_s, QVariant::fromValue(&model)}})));
        if (!window)
            return {};
        // Several event rounds let bindings, layout and the first frame settle before the grab.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        return window->grabWindow();
    }

    QString language() const { return GetParam() == LuneLanguage::english ? u"en"_s : u"zh"_s; }

    // Members are destroyed in reverse order: the window before its engine, the model before the
    // workbench it points to, and the directory last.
    test::TemporaryDirectory directory;
    // The name looks like markup, so a view or model that treated it as rich text would lose the
    // brackets.
    std::string path = directory.file("<b>x<b>.jsonl");
    StoreOverFakes fakes{QString::fromStdString(directory.file("data"))};
    LuneAppSettings settings{nullptr};
    std::unique_ptr<FerroluneWorkbenchStore> workbench;
    SelectedConversationFileModel model;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    LuneLanguage m_previous = LuneLanguage::system;
};

TEST_P(SelectedConversationFileScreenshot, CardAndSheetRender)
{
    const QString url = QUrl::fromLocalFile(QString::fromStdString(path)).toString();
    run(Operation::select(url, ConversationImportFormat::codexJSONL));
    // A non-empty review key means a preview is waiting; confirming below acts on that preview and
    // empties the key.
    ASSERT_FALSE(model.reviewKey().isEmpty());
    const QImage sheet = render();
    test::ScreenshotHarness::save(sheet, u"conversation-file-sheet-"_s + language());
    EXPECT_FALSE(sheet.isNull() || test::ScreenshotHarness::isFlat(sheet));

    run(Operation::of(Operation::Kind::confirm));
    EXPECT_TRUE(model.reviewKey().isEmpty());
    EXPECT_EQ(model.card().sourceLine, u"Codex · <b>x<b>.jsonl"_s);
    const QImage card = render();
    test::ScreenshotHarness::save(card, u"conversation-file-card-"_s + language());
    EXPECT_FALSE(card.isNull() || test::ScreenshotHarness::isFlat(card));
    // Two valid but identical pictures would pass the earlier checks, so this one proves that the
    // view really changed.
    EXPECT_GT(test::ScreenshotHarness::difference(card, sheet), 0.01);
}

// Escape on the review sheet drops the preview; nothing is saved.
TEST_P(SelectedConversationFileScreenshot, EscapeCancelsThePreview)
{
    run(Operation::select(QUrl::fromLocalFile(QString::fromStdString(path)).toString(),
                          ConversationImportFormat::codexJSONL));
    ASSERT_FALSE(model.reviewKey().isEmpty());
    (void)render();
    // render() reports a failed creation through a null window, and the key press below needs a
    // real one.
    ASSERT_TRUE(window);
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(model.reviewKey().isEmpty());
    EXPECT_FALSE(fakes.store().conversationFiles()->fileConnection().previewURL());
    EXPECT_TRUE(fakes.store().conversationFiles()->importedSessions().isEmpty());
}

// Two tests over two languages give four runs.
INSTANTIATE_TEST_SUITE_P(Languages, SelectedConversationFileScreenshot,
                         testing::Values(LuneLanguage::simplifiedChinese, LuneLanguage::english));

} // namespace
} // namespace ferrolune

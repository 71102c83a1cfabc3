// The followed conversation file's card and review sheet under Qt Quick Test, over a real
// connection and archive in a temporary directory.
#include "app/conversations/SelectedConversationFileModel.h"
#include "app/design/LuneAppSettings.h"
#include "app/workbench/FerroluneWorkbenchStore.h"
#include "core/conversations/ConversationFileConnection.h"
#include "core/conversations/ImportedSessionRepository.h"
#include "core/localization/LuneLocalization.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QFile>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>
#include <memory>

Q_IMPORT_QML_PLUGIN(Ferrolune_ConversationsPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_DesignPlugin)

namespace ferrolune {
namespace {

using namespace Qt::StringLiterals;

// A Codex log whose first request looks like markup (so does the file's name, see fileName()).
const QByteArray log =
    R"({"type":"session_meta","payload":{"id":"s","cwd":"/src/app","timestamp":"2024-05-01T10:00:00Z"}})"
    "\n"
    R"({"type":"response_item","timestamp":"2024-05-01T10:00:00Z","payload":{"type":"message","role":"user","content":[{"type":"input_text","text":"<b>x</b>"}]}})"
    "\n"
    R"({"type":"response_item","timestamp":"2024-05-01T10:01:00Z","payload":{"type":"message","role":"assistant","content":[{"type":"output_text","text":"Done."}]}})"
    "\n";

// One store over a fresh directory, holding the followed file.
struct Fixture
{
    QTemporaryDir directory;
    std::unique_ptr<StoreOverFakes> fakes;
    LuneAppSettings settings{nullptr};
    std::unique_ptr<FerroluneWorkbenchStore> workbench;
    SelectedConversationFileModel model;
};

// What the QML tests ask of C++: a model over a fresh store, file operations, the language.
class ConversationsTestObjects final : public QObject
{
    Q_OBJECT

public:
    // A model over a store that has just previewed the markup-named log.
    Q_INVOKABLE ferrolune::SelectedConversationFileModel* previewing()
    {
        m_fixture = std::make_unique<Fixture>();
        m_fixture->fakes = std::make_unique<StoreOverFakes>(m_fixture->directory.filePath(u"data"_s));
        m_fixture->fakes->services().importedRepository = [](const QString& file) {
            return std::make_unique<ImportedSessionRepository>(file);
        };
        m_fixture->fakes->services().fileConnection = [] {
            return std::make_unique<ConversationFileConnection>();
        };
        m_fixture->workbench =
            std::make_unique<FerroluneWorkbenchStore>(m_fixture->fakes->build(), m_fixture->settings);
        m_fixture->model.setStore(m_fixture->workbench.get());
        // The fixture owns the model; QML must not collect it.
        QQmlEngine::setObjectOwnership(&m_fixture->model, QQmlEngine::CppOwnership);
        QFile file(filePath());
        file.open(QIODevice::WriteOnly);
        file.write(log);
        file.close();
        m_fixture->workbench->conversationImport().selectConversationFile(
            QUrl::fromLocalFile(filePath()).toString(), ConversationImportFormat::codexJSONL);
        return &m_fixture->model;
    }

    Q_INVOKABLE QString fileName() const { return u"<b>x<b>.jsonl"_s; }
    Q_INVOKABLE bool operationRunning() const { return files()->fileOperationRunning(); }
    Q_INVOKABLE int savedSessions() const { return int(files()->importedSessions().size()); }
    Q_INVOKABLE void confirm() { m_fixture->workbench->conversationImport().confirmConversationFile(); }
    Q_INVOKABLE void refresh() { m_fixture->workbench->conversationImport().refreshConversationFile(); }
    Q_INVOKABLE void append()
    {
        QFile file(filePath());
        file.open(QIODevice::Append);
        file.write(
            R"({"type":"response_item","timestamp":"2024-05-01T10:02:00Z","payload":{"type":"message","role":"user","content":[{"type":"input_text","text":"More"}]}})"
            "\n");
    }

    // The store goes before the application does.
    void release() { m_fixture.reset(); }

    Q_INVOKABLE void setEnglish(bool english)
    {
        LuneLocalization::shared().setSelection(english ? LuneLanguage::english
                                                        : LuneLanguage::simplifiedChinese);
    }

private:
    QString filePath() const { return m_fixture->directory.filePath(fileName()); }
    ConversationFiles* files() const { return m_fixture->fakes->store().conversationFiles(); }

    std::unique_ptr<Fixture> m_fixture;
};

class Setup final : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(u"qrc:/qt/qml"_s);
        // Only the tests hand QML objects this way; the application passes its own in.
        qmlRegisterSingletonInstance("Ferrolune.ConversationsTests", 1, 0, "TestObjects", &m_objects);
    }
    void cleanupTestCase() { m_objects.release(); }

private:
    ConversationsTestObjects m_objects;
};

} // namespace
} // namespace ferrolune

QUICK_TEST_MAIN_WITH_SETUP(conversations_quick, ferrolune::Setup)

#include "ConversationsQuickTest.moc"

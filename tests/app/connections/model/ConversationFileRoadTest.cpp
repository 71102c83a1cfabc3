// A conversation log on its way from the file chooser to the followed file's reader: the
// chooser (no portal on its bus, so its fallback answers as Qt's dialog does), the import
// section, the workbench store, the store's conversation files and the real file connection.
#include "app/connections/ConversationImportModel.h"
#include "app/conversations/SelectedConversationFileModel.h"
#include "app/design/LuneAppSettings.h"
#include "app/workbench/ConversationReaderModel.h"
#include "app/workbench/FerroluneWorkbenchStore.h"
#include "app/workbench/SessionWorkspaceModel.h"
#include "core/conversations/ConversationFileConnection.h"
#include "core/localization/LuneL.h"
#include "core/sessions/LocalSessionDirectoryReader.h"
#include "platform/FileChooser.h"
#include "testsupport/BuildPaths.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QDBusConnection>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace ferrolune::conversationFileRoadTest {
namespace {

using namespace Qt::StringLiterals;

class ConversationFileRoadTest : public ::testing::Test
{
protected:
    ConversationFileRoadTest() : m_previousHome(qgetenv("HOME"))
    {
        qputenv("HOME", QFile::encodeName(home()));
        qunsetenv("CLAUDE_CONFIG_DIR");
        model.setStore(&workbench);
    }
    ~ConversationFileRoadTest() override { qputenv("HOME", m_previousHome); }

    QString home() const { return QString::fromStdString(directory.file("home")); }

    // The store over the real file connection.
    FerroluneStore& buildStore()
    {
        fakes.services().fileConnection = [] { return std::make_unique<ConversationFileConnection>(); };
        return fakes.build();
    }

    // The chooser answers with `file` as Qt's file dialog names a chosen file; without one, the
    // user cancels.
    void chooseWith(const QString& file = {})
    {
        model.useFileChooser(std::make_unique<FileChooser>(
            [this, file](const QString&, const QString& folder, FileChooser& chooser) {
                askedFolder = folder;
                if (file.isEmpty())
                    chooser.finish(FileChooser::Outcome::cancelled);
                else
                    chooser.finish(FileChooser::Outcome::chosen, QUrl::fromLocalFile(file));
            },
            QDBusConnection(u"no-portal"_s)));
    }

    // Chooses `file` as a log of `format` and waits for its preview.
    void preview(const QString& file, ConversationImportFormat format = ConversationImportFormat::claudeJSONL)
    {
        model.setFormat(static_cast<int>(format));
        chooseWith(file);
        model.choose();
        ConversationFiles& files = *fakes.store().conversationFiles();
        QSignalSpy ended(&files, &ConversationFiles::fileOperationRunningChanged);
        while (files.fileOperationRunning())
            ASSERT_TRUE(ended.wait(10000));
    }

    test::TemporaryDirectory directory;
    QByteArray m_previousHome;
    StoreOverFakes fakes{QString::fromStdString(directory.file("data"))};
    LuneAppSettings settings{nullptr};
    FerroluneWorkbenchStore workbench{buildStore(), settings};
    ConversationImportModel model;
    QString askedFolder;
};

// The log where Claude Code keeps it, in a folder whose name has a space: chosen, it is read and
// previewed, not refused as unreadable.
TEST_F(ConversationFileRoadTest, AChosenClaudeCodeLogIsPreviewed)
{
    const QString folder = home() + u"/.claude/projects/-home-user-code-my infra"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + u"/2b9e4d6a-1c3f-4e5d-8a7b-6c5d4e3f2a10.jsonl"_s;
    ASSERT_TRUE(QFile::copy(
        QString::fromStdString(test::testDataDirectory() + "/conversations/claude-session.jsonl"), file));
    model.setFormat(static_cast<int>(ConversationImportFormat::claudeJSONL));
    chooseWith(file);

    ConversationFiles& files = *fakes.store().conversationFiles();
    QSignalSpy ended(&files, &ConversationFiles::fileOperationRunningChanged);
    model.choose();
    EXPECT_EQ(askedFolder, home() + u"/.claude/projects"_s);
    while (files.fileOperationRunning())
        ASSERT_TRUE(ended.wait(10000));

    const auto& connection = dynamic_cast<const ConversationFileConnection&>(files.fileConnection());
    EXPECT_FALSE(connection.selectionError())
        << connection.selectionError().value_or(QString()).toStdString();
    ASSERT_TRUE(connection.preview());
    EXPECT_EQ(connection.preview()->filename, u"2b9e4d6a-1c3f-4e5d-8a7b-6c5d4e3f2a10.jsonl"_s);
    ASSERT_EQ(connection.preview()->batch.sessions.size(), 1);
    EXPECT_EQ(connection.preview()->batch.sessions.constFirst().messages.size(), 4);
    EXPECT_TRUE(model.failure().isEmpty());
}

// A Claude Code log with command turns before the first prompt reads as one conversation
// wherever it shows: the review counts the messages its window lists and titles it as the
// project folder does, and so does the saved session in the list.
TEST_F(ConversationFileRoadTest, AnImportedLogCountsAndTitlesAsItShows)
{
    const QString folder = home() + u"/.claude/projects/-home-user-code-tideway"_s;
    const QString sessionID = u"5e0a7c1d-3b2f-4d6e-9a8c-1f2e3d4c5b6a"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + u'/' + sessionID + u".jsonl"_s;
    ASSERT_TRUE(QFile::copy(
        QString::fromStdString(test::testDataDirectory() + "/conversations/claude-commands.jsonl"), file));
    // The folder's own reading of the log, as the idle projects list it.
    const LocalDirectorySnapshot folderRead =
        LocalSessionDirectoryReader(home(), {}, 200)
            .read(AgentProvider::claude,
                  instantFromUnix(static_cast<double>(QDateTime::currentSecsSinceEpoch())));
    ASSERT_EQ(folderRead.sessions.size(), 1);
    const QString title = folderRead.sessions.constFirst().title;
    EXPECT_EQ(title, u"Why does the tide table skip leap days?"_s);

    SelectedConversationFileModel review;
    review.setStore(&workbench);
    QSignalSpy redrawn(&review, &SelectedConversationFileModel::changed);
    preview(file);
    while (review.reviewKey().isEmpty())
        ASSERT_TRUE(redrawn.wait(10000));
    ASSERT_EQ(review.review().sessions.size(), 1);
    EXPECT_EQ(review.review().sessions.constFirst().title, AgentProvider::claude.name() + u" · "_s + title);
    EXPECT_EQ(review.review().countLine, LuneL(u"{0} 个对话 · {1} 条消息"_s, 1, 4));

    review.confirm();
    const QString importedID = u"import:claude:"_s + sessionID;
    const auto listed = [&] {
        const QList<AgentSession>& sessions = workbench.state().sessions.sessions;
        const auto found = std::find_if(sessions.begin(), sessions.end(), [&](const AgentSession& session) {
            return session.id == importedID;
        });
        return found == sessions.end() ? nullptr : &*found;
    };
    QSignalSpy published(&workbench, &WorkbenchStore::stateChanged);
    while (!listed())
        ASSERT_TRUE(published.wait(10000));
    const AgentSession* imported = listed();
    EXPECT_EQ(imported->title, title);
    ConversationReaderModel window;
    window.setStore(&workbench);
    window.setSessionID(importedID);
    EXPECT_EQ(window.rowCount(), 4);
    // Listed beside the project folder's own reading under the same title, the row says it is
    // the imported copy.
    SessionWorkspaceModel list;
    list.setStore(&workbench);
    bool found = false;
    for (int row = 0; row < list.rowCount(); ++row) {
        const QModelIndex index = list.index(row);
        if (list.data(index, SessionWorkspaceModel::SessionIdRole).toString() != importedID)
            continue;
        found = true;
        EXPECT_EQ(list.data(index, SessionWorkspaceModel::MarkerRole).toString(), LuneL(u"已导入"_s));
    }
    EXPECT_TRUE(found);
}

// Codex opens a log with its own context turns in the user's role: they title nothing and count
// as no message, in the review, the saved session and its window.
TEST_F(ConversationFileRoadTest, CodexContextTurnsAreNoMessages)
{
    const QString folder = home() + u"/.codex/sessions/2024/05/01"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + u"/rollout-2024-05-01T10-00-00-s.jsonl"_s;
    QFile log(file);
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    const auto turn = [](const char* role, const char* type, const char* text) {
        return QByteArray(
                   R"({"type":"response_item","timestamp":"2024-05-01T10:00:01Z","payload":{"type":"message","role":")") +
               role + R"(","content":[{"type":")" + type + R"(","text":")" + text + "\"}]}}\n";
    };
    log.write(
        R"({"type":"session_meta","payload":{"id":"s","cwd":"/src/tideway","timestamp":"2024-05-01T10:00:00Z"}})"
        "\n");
    log.write(turn("user", "input_text", R"(<user_instructions>\nBe brief\n</user_instructions>)"));
    log.write(turn("user", "input_text",
                   R"(<environment_context>\n  <cwd>/src/tideway</cwd>\n</environment_context>)"));
    log.write(turn("user", "input_text", "Why does the tide table skip leap days?"));
    log.write(turn("assistant", "output_text", "It counts days from March."));
    log.close();

    SelectedConversationFileModel review;
    review.setStore(&workbench);
    QSignalSpy redrawn(&review, &SelectedConversationFileModel::changed);
    preview(file, ConversationImportFormat::codexJSONL);
    while (review.reviewKey().isEmpty())
        ASSERT_TRUE(redrawn.wait(10000));
    const QString title = u"Why does the tide table skip leap days?"_s;
    ASSERT_EQ(review.review().sessions.size(), 1);
    EXPECT_EQ(review.review().sessions.constFirst().title, AgentProvider::codex.name() + u" · "_s + title);
    EXPECT_EQ(review.review().countLine, LuneL(u"{0} 个对话 · {1} 条消息"_s, 1, 2));

    review.confirm();
    const auto listed = [&]() -> const AgentSession* {
        const QList<AgentSession>& sessions = workbench.state().sessions.sessions;
        const auto found = std::find_if(sessions.begin(), sessions.end(), [](const AgentSession& session) {
            return session.id == u"import:codex:s"_s;
        });
        return found == sessions.end() ? nullptr : &*found;
    };
    QSignalSpy published(&workbench, &WorkbenchStore::stateChanged);
    while (!listed())
        ASSERT_TRUE(published.wait(10000));
    EXPECT_EQ(listed()->title, title);
    ConversationReaderModel window;
    window.setStore(&workbench);
    window.setSessionID(u"import:codex:s"_s);
    EXPECT_EQ(window.rowCount(), 2);
}

// Each format's chooser starts where its files are: the agent's log folder while it exists, the
// home folder otherwise.
TEST_F(ConversationFileRoadTest, TheChooserStartsInTheFormatsFolder)
{
    ASSERT_TRUE(QDir().mkpath(home() + u"/.codex/sessions"_s));
    ASSERT_TRUE(QDir().mkpath(home() + u"/.claude"_s));
    const struct
    {
        ConversationImportFormat format;
        QString folder;
    } cases[] = {
        {ConversationImportFormat::portableJSON, home()},
        {ConversationImportFormat::codexJSONL, home() + u"/.codex/sessions"_s},
        // No projects folder yet: Claude Code's own folder.
        {ConversationImportFormat::claudeJSONL, home() + u"/.claude"_s},
    };
    chooseWith();
    for (const auto& test : cases) {
        SCOPED_TRACE(static_cast<int>(test.format));
        model.setFormat(static_cast<int>(test.format));
        model.choose();
        EXPECT_EQ(askedFolder, test.folder);
    }
}

// The workbench and the settings each host a connections page over the one import: a page that
// goes leaves the other's running read and its preview alone; the last page to go drops them.
TEST_F(ConversationFileRoadTest, LeavingOneHostLeavesTheOthersImportAlone)
{
    const QString file = home() + u"/session.jsonl"_s;
    ASSERT_TRUE(QDir().mkpath(home()));
    ASSERT_TRUE(QFile::copy(
        QString::fromStdString(test::testDataDirectory() + "/conversations/claude-session.jsonl"), file));
    auto settingsHost = std::make_unique<ConversationImportModel>();
    settingsHost->setStore(&workbench);
    model.setFormat(static_cast<int>(ConversationImportFormat::claudeJSONL));
    chooseWith(file);
    ConversationFiles& files = *fakes.store().conversationFiles();
    QSignalSpy ended(&files, &ConversationFiles::fileOperationRunningChanged);
    model.choose();
    ASSERT_TRUE(files.fileOperationRunning());

    settingsHost.reset();
    EXPECT_TRUE(files.fileOperationRunning()) << "the other page's read was cancelled";
    while (files.fileOperationRunning())
        ASSERT_TRUE(ended.wait(10000));
    ASSERT_TRUE(files.fileConnection().previewURL()) << "the read's preview was dropped";
    EXPECT_TRUE(workbench.state().page<ConversationImportIntents>().preview);

    // Now the page that read the file goes too: nothing is left waiting for a confirmation.
    model.leave();
    EXPECT_FALSE(files.fileConnection().previewURL());
    EXPECT_FALSE(workbench.state().page<ConversationImportIntents>().preview);
}

} // namespace
} // namespace ferrolune::conversationFileRoadTest

/*
 * Drives a ConversationFileConnection over real files in a temporary directory and checks which
 * calls let a chosen log reach the stored archive. A file passes through prepareSelection,
 * validatePreview and commitPreview before it is followed; from then on refresh reads it again and
 * saveRefresh stores what was found. The fixture's save callback merges each batch into a
 * repository beside the log and counts its calls, so a test can tell a refused commit from a
 * stored one. Times are passed in as plain numbers, which makes the check and save times exact.
 */
#include "core/conversations/ConversationFileConnection.h"

#include "core/conversations/ImportedSessionRepository.h"
#include "core/conversations/ImportedSessionRepositoryError.h"
#include "core/localization/LuneL.h"
#include "testsupport/TemporaryDirectory.h"

#include <QUrl>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>

namespace ferrolune::conversationFileConnectionTest {
namespace {

using namespace Qt::StringLiterals;
using StatusKind = ConversationFileConnectionStatus::Kind;

// Builds a complete log of one session header and one user message, each line ended by a line
// feed. The digit n goes straight into the seconds, so it must be a single digit: 10 would give
// "10:00:010Z". Appending line(2) to line(1) repeats the header of session "s" and adds message
// "m2".
std::string line(int n)
{
    return R"({"type":"session_meta","payload":{"id":"s","timestamp":"2024-05-01T10:00:00Z"}})"
           "\n"
           R"({"type":"response_item","timestamp":"2024-05-01T10:00:0)" +
           std::to_string(n) +
           R"(Z","payload":{"type":"message","role":"user","content":[{"type":"input_text","text":"m)" +
           std::to_string(n) + "\"}]}}\n";
}

void append(const std::string& path, const std::string& text)
{
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // the connection next reads it.
    std::ofstream(path, std::ios::app | std::ios::binary) << text;
}

class ConversationFileConnectionTest : public testing::Test
{
protected:
    // Must stay the first member: path, url and repository are initialised after it, in
    // declaration order, from the names it gives.
    test::TemporaryDirectory directory;
    std::string path = directory.file("rollout.jsonl");
    QString url = QUrl::fromLocalFile(QString::fromStdString(path)).toString();
    ImportedSessionRepository repository{
        QString::fromStdString(directory.file("imported-conversations.json"))};
    int saves = 0;
    ConversationFileConnection::Save save = [this](const ImportedConversationBatch& batch) {
        // Counted before the repository runs, so an attempt that throws would count as well.
        ++saves;
        repository.save(repository.merging(batch, false));
    };
    ConversationFileConnection connection;

    QByteArray archive() const
    {
        return QByteArray::fromStdString(test::readFile(directory.file("imported-conversations.json")));
    }

    // Leaves the connection following a one-message log, saved at time 10. ASSERT_TRUE returns
    // only from this helper, so a calling test goes on after a failure here.
    void follow()
    {
        test::writeFile(path, line(1));
        connection.prepareSelection(url, ConversationImportFormat::codexJSONL, false);
        connection.validatePreview();
        ASSERT_TRUE(connection.commitPreview(10, save));
    }
};

TEST_F(ConversationFileConnectionTest, aPreviewIsSavedOnlyOnceConfirmedUnchanged)
{
    test::writeFile(path, line(1));
    connection.prepareSelection(url, ConversationImportFormat::codexJSONL, false);
    ASSERT_TRUE(connection.preview());
    EXPECT_EQ(connection.preview()->filename, u"rollout.jsonl"_s);
    EXPECT_EQ(connection.previewURL(), url);
    // Nothing has validated the preview yet, so the commit is refused even though the file is
    // unchanged.
    EXPECT_FALSE(connection.commitPreview(1, save));

    // The log grows between preview and validation. Validation then drops the preview, which
    // leaves the later commit nothing to save.
    append(path, line(2));
    connection.validatePreview();
    EXPECT_FALSE(connection.preview());
    EXPECT_EQ(connection.selectionError(),
              LuneL(u"文件在预览后发生变化或暂时无法读取，请重新选择或重新预览。已有档案没有改动。"_s));
    EXPECT_EQ(connection.selectionErrorFilename(), u"rollout.jsonl"_s);
    EXPECT_FALSE(connection.commitPreview(1, save));
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(archive().isEmpty());
}

TEST_F(ConversationFileConnectionTest, aFailedSaveKeepsThePreviewForOneMoreValidation)
{
    test::writeFile(path, line(1));
    connection.prepareSelection(url, ConversationImportFormat::codexJSONL, false);
    connection.validatePreview();
    const auto failing = [](const ImportedConversationBatch&) {
        throw ImportedSessionRepositoryError(ImportedSessionRepositoryError::Case::invalidArchive);
    };
    EXPECT_FALSE(connection.commitPreview(1, failing));
    // The connection catches the callback's exception and shows its message as the preview error;
    // the preview itself survives for another attempt.
    EXPECT_EQ(connection.previewError(),
              ImportedSessionRepositoryError(ImportedSessionRepositoryError::Case::invalidArchive).message());
    EXPECT_TRUE(connection.preview());
    EXPECT_EQ(connection.status().kind, StatusKind::disconnected);
    // One validation serves one attempt.
    EXPECT_FALSE(connection.commitPreview(1, save));
    EXPECT_EQ(saves, 0);
    connection.validatePreview();
    EXPECT_TRUE(connection.commitPreview(2, save));
    EXPECT_EQ(connection.status().kind, StatusKind::saved);
    EXPECT_EQ(connection.lastSavedAt(), 2.0);
    EXPECT_EQ(connection.selectedURL(), url);
}

TEST_F(ConversationFileConnectionTest, unreadableChoicesExplainThemselves)
{
    // In "cut line" two good lines precede a tail without a line feed, and the whole file is still
    // refused rather than imported in part. In "portable" the same good log fails because two JSON
    // objects on two lines are not one JSON document.
    const struct
    {
        const char* name;
        std::string content;
        ConversationImportFormat format;
        QString expected;
    } cases[] = {
        {"empty", "", ConversationImportFormat::codexJSONL,
         u"文件还没有完整内容，请写入完成后重新选择。已有档案未改动。"_s},
        {"cut line", line(1) + "{\"a\":", ConversationImportFormat::codexJSONL,
         u"文件还没有完整内容，请写入完成后重新选择。已有档案未改动。"_s},
        {"portable", line(1), ConversationImportFormat::portableJSON,
         u"这次未能读取文件，请重试或重新选择。"_s},
        {"not a log", "{}\n", ConversationImportFormat::codexJSONL,
         u"这份文件暂时无法解析，请核对来源和文件格式。"_s},
    };
    // Following a good file first lets each round show that a failed choice of another file leaves
    // the followed file and its saved status alone.
    follow();
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string other = directory.file("other.jsonl");
        test::writeFile(other, test.content);
        connection.prepareSelection(QUrl::fromLocalFile(QString::fromStdString(other)).toString(),
                                    test.format, false);
        EXPECT_FALSE(connection.preview());
        EXPECT_EQ(connection.selectionError(), LuneL(test.expected));
        EXPECT_EQ(connection.selectionErrorFilename(), u"other.jsonl"_s);
        EXPECT_EQ(connection.status().kind, StatusKind::saved);
        EXPECT_EQ(connection.selectedURL(), url);
    }
}

TEST_F(ConversationFileConnectionTest, refreshSavesGrowthAndStopsAtTruncation)
{
    follow();
    connection.refresh(20);
    EXPECT_EQ(connection.status().kind, StatusKind::unchanged);
    EXPECT_EQ(connection.lastCheckedAt(), 20.0);

    append(path, line(2));
    connection.refresh(30);
    EXPECT_EQ(connection.status().kind, StatusKind::readyToSave);
    // An exception from outside the repository's own error type gives a general save message
    // instead of the exception's text "disk".
    const auto failing = [](const ImportedConversationBatch&) { throw std::runtime_error("disk"); };
    EXPECT_FALSE(connection.saveRefresh(31, failing));
    EXPECT_EQ(connection.status().kind, StatusKind::saveFailed);
    EXPECT_EQ(connection.status().saveMessage,
              LuneL(u"读取成功，但未能保存到本机。已有档案未改动，请检查存储后重试。"_s));
    // The failed save did not use up the growth: the next refresh finds it again and offers it for
    // saving.
    connection.refresh(40);
    EXPECT_EQ(connection.status().kind, StatusKind::readyToSave);
    EXPECT_TRUE(connection.saveRefresh(41, save));
    EXPECT_EQ(connection.lastSavedAt(), 41.0);
    EXPECT_EQ(repository.load()->sessions[0].messages.size(), 2);

    // Rewriting the log with line(1) removes the message already read from it. Refresh then stops
    // until the user confirms the file again through the usual preview, validation and commit.
    test::writeFile(path, line(1));
    connection.refresh(50);
    EXPECT_TRUE(connection.needsConfirmation());
    EXPECT_FALSE(connection.canRefresh());
    connection.prepareReconfirmation();
    ASSERT_TRUE(connection.preview());
    EXPECT_TRUE(connection.preview()->isReconfirmation);
    connection.validatePreview();
    // The shorter snapshot is a prefix of what is stored: kept as it is.
    EXPECT_TRUE(connection.commitPreview(60, save));
    EXPECT_EQ(connection.status().kind, StatusKind::saved);
    // Growth is now measured from the confirmed shorter file, so "m3" directly after "m1" counts
    // as new content and asks for no further confirmation.
    append(path, line(3));
    connection.refresh(70);
    EXPECT_EQ(connection.status().kind, StatusKind::readyToSave);
}

TEST_F(ConversationFileConnectionTest, aPendingPreviewBlocksRefresh)
{
    follow();
    append(path, line(2));
    connection.prepareSelection(url, ConversationImportFormat::codexJSONL, false);
    // This copy is the baseline for the two calls that must do nothing. Had the refresh run, 99
    // would appear as the last attempt; had the preview been rebuilt, its id could differ.
    const ConversationFileConnection before = connection;
    connection.refresh(99);
    EXPECT_FALSE(connection.canRefresh());
    EXPECT_EQ(connection.lastAttemptAt(), before.lastAttemptAt());
    EXPECT_EQ(connection.status(), before.status());
    connection.prepareReconfirmation();
    EXPECT_EQ(connection.preview()->id, before.preview()->id);
    connection.cancelPreview();
    EXPECT_TRUE(connection.canRefresh());
}

TEST_F(ConversationFileConnectionTest, disconnectForgetsTheFileButNotTheArchive)
{
    follow();
    const QByteArray stored = archive();
    connection.disconnect();
    EXPECT_EQ(connection.status().kind, StatusKind::disconnected);
    EXPECT_TRUE(connection.hasDisconnected());
    EXPECT_FALSE(connection.lastAttemptAt() || connection.lastCheckedAt() || connection.lastSavedAt());
    EXPECT_FALSE(connection.selectedURL());
    EXPECT_EQ(archive(), stored);
    follow();
    EXPECT_FALSE(connection.hasDisconnected());
}

TEST_F(ConversationFileConnectionTest, copiesFollowIndependently)
{
    follow();
    // Each copy keeps its own reading position: the clone's refresh leaves the original's status
    // alone, and the original still finds the same growth afterwards.
    auto copy = connection.clone();
    append(path, line(2));
    copy->refresh(5);
    EXPECT_EQ(connection.status().kind, StatusKind::saved);
    connection.refresh(6);
    EXPECT_EQ(connection.status().kind, StatusKind::readyToSave);
}

} // namespace
} // namespace ferrolune::conversationFileConnectionTest

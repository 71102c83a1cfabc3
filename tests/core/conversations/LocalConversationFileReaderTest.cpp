/*
 * Checks how a reader follows one JSONL conversation log on disk: which paths it refuses, when it
 * waits for a line to be finished, and which changes to the file make it stop and ask. The fixture
 * gives each test its own log path and builds readers whose decode callback bumps a shared
 * counter, so a test can tell a skipped decode from a repeated one. The stateful tests keep one
 * reader and change the file between reads, because each status depends on what that reader saw
 * before.
 */
#include "core/conversations/LocalConversationFileReader.h"

#include "core/conversations/ConversationImporter.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/Unprivileged.h"

#include <QUrl>
#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrolune::localConversationFileReaderTest {
namespace {

using namespace Qt::StringLiterals;
using Kind = LocalConversationFileReadStatus::Kind;
using Reason = LocalConversationFileConfirmationReason;
using ReadError = LocalConversationFileReadError;

// Builds one complete record with its newline. For n = 1 the uuid is u1 and the text m1; the
// session is s whatever n is, so lines with different numbers join into one valid log.
std::string line(int n)
{
    return R"({"type":"user","uuid":"u)" + std::to_string(n) +
           R"(","sessionId":"s","timestamp":"2024-05-01T10:00:00Z","message":{"role":"user","content":"m)" +
           std::to_string(n) + "\"}}\n";
}

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// next read.
void append(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::app | std::ios::binary) << text;
}

LocalConversationFileReadStatus failure(ReadError::Case reason)
{
    return LocalConversationFileReadStatus::failure(ReadError(reason));
}

class LocalConversationFileReaderTest : public testing::Test
{
protected:
    test::TemporaryDirectory directory;
    // Initialised from directory, so it has to stay declared after it.
    std::string path = directory.file("log.jsonl");
    // Shared because the decode callback keeps its own pointer to it. The count covers all readers
    // a test makes through reader(), so tests compare against an earlier value.
    std::shared_ptr<std::atomic<int>> decodes = std::make_shared<std::atomic<int>>(0);

    LocalConversationFileReader
    reader(const std::string& file, ConversationImportFormat format = ConversationImportFormat::claudeJSONL)
    {
        auto counter = decodes;
        return LocalConversationFileReader(QUrl::fromLocalFile(QString::fromStdString(file)).toString(),
                                           format,
                                           [counter](QByteArrayView bytes, ConversationImportFormat f) {
                                               ++*counter;
                                               return ConversationImporter::decode(bytes, f);
                                           });
    }
};

// Opening a pipe for reading normally blocks until a writer appears, and none does here, so the
// pipe case also shows that read() returns at all. The link is refused although its target is the
// very file the last case accepts.
TEST_F(LocalConversationFileReaderTest, onlyARegularFileIsRead)
{
    test::writeFile(path, line(1));
    const std::string fifo = directory.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = directory.file("link");
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    const struct
    {
        const char* name;
        std::string file;
        LocalConversationFileReadStatus expected;
    } cases[] = {
        {"pipe", fifo, failure(ReadError::Case::notRegularFile)},
        {"link", link, failure(ReadError::Case::notRegularFile)},
        {"directory", directory.path(), failure(ReadError::Case::notRegularFile)},
        {"device", "/dev/null", failure(ReadError::Case::notRegularFile)},
        {"missing", directory.file("none"), failure(ReadError::Case::missing)},
        {"through a file", path + "/x", failure(ReadError::Case::missing)},
        {"file", path, LocalConversationFileReadStatus::of(Kind::updated)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(reader(test.file).read().status, test.expected);
    }
    // The file is readable with the other format, so only the format can cause this failure.
    EXPECT_EQ(reader(path, ConversationImportFormat::portableJSON).read().status,
              failure(ReadError::Case::unsupportedFormat));
    EXPECT_EQ(
        LocalConversationFileReader(u"https://example.com/a.jsonl"_s, ConversationImportFormat::codexJSONL)
            .read()
            .status,
        failure(ReadError::Case::notLocalFile));
}

// Root ignores permission bits, so mode 0 alone would not make the read fail when the tests run as
// root.
TEST_F(LocalConversationFileReaderTest, anUnreadableFileIsPermissionDenied)
{
    test::writeFile(path, line(1));
    ::chmod(path.c_str(), 0);
    test::handToUnprivileged(directory.path());
    const std::string file = path;
    auto subject = reader(file);
    test::runUnprivileged(
        [&subject] { EXPECT_EQ(subject.read().status, failure(ReadError::Case::permissionDenied)); });
}

TEST_F(LocalConversationFileReaderTest, sizeCapIsExact)
{
    std::string content = line(1);
    // Pads to one byte below the cap and leaves that byte for the newline, so the file is exactly
    // maximumFileBytes long and still reads. The single space appended later tips it over.
    content.append(
        static_cast<std::size_t>(LocalConversationFileReader::maximumFileBytes) - content.size() - 1, ' ');
    content += "\n";
    test::writeFile(path, content);
    EXPECT_EQ(reader(path).read().status, LocalConversationFileReadStatus::of(Kind::updated));
    append(path, " ");
    EXPECT_EQ(reader(path).read().status, failure(ReadError::Case::fileTooLarge));
}

TEST_F(LocalConversationFileReaderTest, unfinishedTails)
{
    // What counts is the text after the last newline. Blank text there is finished, and so is a
    // whole object without its newline, but [1] and "x" are not, although both are valid JSON.
    // Wholly empty input is unfinished too.
    const struct
    {
        const char* tail;
        bool unfinished;
    } cases[] = {
        {"", true},        {"{}\n", false},      {"{}\n{\"a\":", true}, {"{}\n \t\r", false},
        {"{}\n[1]", true}, {"{\"a\":1}", false}, {"{}\n\"x\"", true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.tail);
        EXPECT_EQ(LocalConversationFileReader::hasUnfinishedTail(QByteArrayView(test.tail)), test.unfinished);
    }
}

TEST_F(LocalConversationFileReaderTest, followsAppendsAndDecodesOnlyWhatIsNew)
{
    test::writeFile(path, "");
    auto subject = reader(path);
    EXPECT_EQ(subject.read().status.kind, Kind::waitingForCompleteLine);
    // The first record is complete, yet the cut-off second line holds back the whole snapshot.
    test::writeFile(path, line(1) + "{\"type\":");
    const auto waiting = subject.read();
    EXPECT_EQ(waiting.status.kind, Kind::waitingForCompleteLine);
    EXPECT_FALSE(waiting.snapshot);
    append(path, R"("custom-title","sessionId":"s","customTitle":"Named"})");
    const auto updated = subject.read();
    EXPECT_EQ(updated.status.kind, Kind::updated);
    ASSERT_TRUE(updated.snapshot);
    EXPECT_EQ(updated.snapshot->sessions[0].title, u"Named"_s);
    // Taken as a baseline: the unchanged read must add nothing to it.
    const int decoded = *decodes;
    EXPECT_EQ(subject.read().status.kind, Kind::unchanged);
    EXPECT_EQ(*decodes, decoded);

    // The leading newline ends the title line; the new record has no uuid and is refused. The
    // reader keeps the last good snapshot, and a second read repeats the error without decoding
    // the same bytes again, hence decoded + 1 after two reads.
    append(path, "\n{\"type\":\"user\"}\n");
    const auto broken = subject.read();
    EXPECT_EQ(broken.status.error->reason(), ReadError::Case::invalidContent);
    EXPECT_EQ(broken.snapshot, updated.snapshot);
    EXPECT_EQ(subject.read().status, broken.status);
    EXPECT_EQ(*decodes, decoded + 1);
}

TEST_F(LocalConversationFileReaderTest, changesOtherThanAppendingAskForConfirmation)
{
    const struct
    {
        const char* name;
        std::function<void(const std::string&)> change;
        Reason reason;
    } cases[] = {
        {"truncated", [](const std::string& p) { test::writeFile(p, line(1)); }, Reason::truncated},
        {"recreated",
         [](const std::string& p) {
             // Written beside it first, so the new file cannot take over the old inode number.
             test::writeFile(p + ".new", test::readFile(p));
             ::rename((p + ".new").c_str(), p.c_str());
         },
         Reason::replaced},
        {"same length edited",
         [](const std::string& p) {
             std::string content = test::readFile(p);
             content[content.find("m1")] = 'x';
             // Opening for both input and output does not truncate, so the file keeps its inode
             // and length, and only the content (m1 becomes x1) gives the edit away.
             std::fstream(p, std::ios::in | std::ios::out | std::ios::binary) << content;
         },
         Reason::rewritten},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // The loop variable hides the namespace of the same name, but a name before :: is looked
        // up only among namespaces and types, so this still calls the helper.
        test::writeFile(path, line(1) + line(2));
        auto subject = reader(path);
        const auto first = subject.read();
        test.change(path);
        const auto confirmation = subject.read();
        EXPECT_EQ(confirmation.status, LocalConversationFileReadStatus::confirmation(test.reason));
        EXPECT_EQ(confirmation.snapshot, first.snapshot);
        // Sticky, even once the file looks right again.
        test::writeFile(path, line(1) + line(2) + line(3));
        EXPECT_EQ(subject.read().status, LocalConversationFileReadStatus::confirmation(test.reason));
    }
}

TEST_F(LocalConversationFileReaderTest, aWriteDuringTheReadIsNoConsistentPicture)
{
    test::writeFile(path, line(1));
    int calls = 0;
    // Called with each file status the read takes. Appending on the second call makes the file
    // grow after that status was taken, so the status that follows no longer matches it.
    const auto writeSecondTime = [&](const LocalConversationFileReader::FileStatus&) {
        // The second record is the status before reading.
        if (++calls == 2)
            append(path, line(2));
    };
    try {
        (void)LocalConversationFileReader::readBoundedFile(QString::fromStdString(path), writeSecondTime);
        FAIL() << "read a file that changed";
    } catch (const ReadError& error) {
        EXPECT_EQ(error.reason(), ReadError::Case::changedDuringRead);
    }
    // Ties the hook's count to the read: if statuses were taken at other points, the append above
    // would land at the wrong moment.
    EXPECT_EQ(calls, 3);
}

} // namespace
} // namespace ferrolune::localConversationFileReaderTest

/*
 * Exercises loading, merging and saving of imported-session archives against real files in
 * temporary directories. Small builders make sessions whose ids, times and message counts decide a
 * merge, and archiveText turns them into file texts that single cases then edit. A case puts a
 * text or a saved archive in place, acts through a repository, and compares the file's bytes, its
 * parsed JSON or the reported error. Results are often read back through a new repository, because
 * the acting one remembers sessions and members between calls. Another writer is played by
 * replacing the file between load and save, or by a handler run inside the save.
 */
#include "core/conversations/ImportedSessionRepository.h"

#include "core/conversations/ImportedSessionRepositoryError.h"
#include "core/storage/ArchiveWriteError.h"
#include "core/storage/ArchiveWriteSeam.h"
#include "testsupport/TemporaryDirectory.h"

#include <QFile>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

namespace ferrolune::importedSessionRepositoryTest {
namespace {

using namespace Qt::StringLiterals;
using Case = ImportedSessionRepositoryError::Case;

// The result depends on the arguments alone, so two messages made from one number and text are
// equal. The number gives both the id and the time: message(2) has the id "m2" and the time 2.
ConversationMessage message(int n, const QString& text = u"t"_s)
{
    return {u"m"_s + QString::number(n), ConversationMessage::Role::user, text, static_cast<Instant>(n)};
}

// Messages are numbered from 0, so a shorter session is an exact prefix of a longer one with the
// same id: session(a, 3, ...) holds m0 to m2 and session(a, 5, ...) starts with the same three.
// The merge cases rest on this. The id given here comes without its "import:" prefix, which is
// added below and which merging demands.
AgentSession session(const QString& id, int messages, Instant updatedAt, const QString& provider = u"codex"_s)
{
    AgentSession result;
    result.id = u"import:"_s + id;
    result.title = u"T"_s;
    result.provider = AgentProvider(provider);
    result.summary = u"s"_s;
    result.updatedAt = updatedAt;
    result.evidence = EvidenceKind::imported;
    for (int i = 0; i < messages; ++i)
        result.messages.append(message(i));
    return result;
}

ImportedConversationBatch batch(QList<AgentSession> sessions)
{
    return {std::move(sessions), ConversationImportFormat::portableJSON};
}

// An empty result means that the body ran to its end. Only the repository's own error becomes a
// value; an ArchiveWriteError or another exception passes through and fails the test, so a refusal
// of the wrong type can't be taken for the expected one.
std::optional<Case> failure(const std::function<void()>& body)
{
    try {
        body();
    } catch (const ImportedSessionRepositoryError& error) {
        return error.reason();
    }
    return std::nullopt;
}

class ImportedSessionRepositoryTest : public testing::Test
{
protected:
    // The members are initialised in the order they are declared: the path is built from the
    // directory and the repository from the path, so they can't be reordered. The directory is
    // also destroyed last, after the repository that works inside it.
    test::TemporaryDirectory directory;
    QString path = QString::fromStdString(directory.file("data/imported-conversations.json"));
    ImportedSessionRepository repository{path};

    // Saves through the fixture's own repository, which then holds these sessions for the rest of
    // the test. A later store with a shorter list therefore doesn't shrink the archive; a test
    // that needs fewer sessions removes the file and uses a new repository.
    void store(QList<AgentSession> sessions)
    {
        repository.save(ImportedSessionArchive{1, std::move(sessions), false});
    }
    QByteArray bytes() const { return QByteArray::fromStdString(test::readFile(path.toStdString())); }
};

TEST_F(ImportedSessionRepositoryTest, mergesSnapshotsWithoutLosingMessages)
{
    const AgentSession stored = session(u"a"_s, 3, 100);
    // Both variants keep the count of three messages and the time 100, so neither length nor time
    // can tell them from the stored session. One differs in the text of a middle message, the
    // other only in the id of the last, which shows that the messages themselves are compared.
    AgentSession edited = stored;
    edited.messages[1].text = u"changed"_s;
    AgentSession otherLast = stored;
    otherLast.messages[2].id = u"other"_s;
    // The incoming lists are judged against one stored session, a, with three messages and the
    // time 100. In the ordering case b has the time 400 and comes first, while a and c share the
    // time 100 and fall back to their ids, giving b, a, c. A row with an error leaves its expected
    // list empty, because that list is not looked at.
    const struct
    {
        const char* name;
        QList<AgentSession> incoming;
        std::optional<Case> error;
        QList<AgentSession> expected;
    } cases[] = {
        {"same snapshot keeps the stored one", {session(u"a"_s, 3, 100)}, std::nullopt, {stored}},
        {"same messages, later time replaces",
         {session(u"a"_s, 3, 200)},
         std::nullopt,
         {session(u"a"_s, 3, 200)}},
        {"longer and later replaces", {session(u"a"_s, 5, 200)}, std::nullopt, {session(u"a"_s, 5, 200)}},
        {"longer and equal time replaces",
         {session(u"a"_s, 5, 100)},
         std::nullopt,
         {session(u"a"_s, 5, 100)}},
        {"longer and earlier", {session(u"a"_s, 5, 50)}, Case::timestampRegression, {}},
        {"prefix ignored, the rest merged",
         {session(u"a"_s, 1, 300), session(u"b"_s, 1, 50)},
         std::nullopt,
         {stored, session(u"b"_s, 1, 50)}},
        {"edited message", {edited}, Case::snapshotConflict, {}},
        {"different last message", {otherLast}, Case::snapshotConflict, {}},
        {"other provider", {session(u"a"_s, 3, 100, u"claude"_s)}, Case::snapshotConflict, {}},
        {"order by time then id",
         {session(u"c"_s, 1, 100), session(u"b"_s, 1, 400)},
         std::nullopt,
         {session(u"b"_s, 1, 400), stored, session(u"c"_s, 1, 100)}},
        {"duplicate in the batch", {session(u"x"_s, 1, 1), session(u"x"_s, 1, 1)}, Case::invalidArchive, {}},
    };
    store({stored});
    // Merging only computes an archive and must leave the file alone. The bytes taken here are
    // compared after each row, which also keeps the rows independent: they all merge into the same
    // stored session.
    const QByteArray before = bytes();
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Stays empty when merging throws, so the checks below run only for rows that succeed. The
        // flag is expected to be true although the stored archive says false: it comes from the
        // argument to merging, not from the file.
        std::optional<ImportedSessionArchive> merged;
        EXPECT_EQ(failure([&] { merged = repository.merging(batch(test.incoming), true); }), test.error);
        if (merged) {
            EXPECT_EQ(merged->sessions, test.expected);
            EXPECT_TRUE(merged->showingDemoData);
        }
        EXPECT_EQ(bytes(), before);
    }
}

TEST_F(ImportedSessionRepositoryTest, importingTheSameFileTwiceKeepsTheBytes)
{
    const auto incoming = batch({session(u"a"_s, 2, 10), session(u"b"_s, 1, 10)});
    // The first merge finds no file and takes both sessions. The second finds equal snapshots and
    // keeps the stored ones, and the tie at time 10 is again settled by id, so the second save
    // produces the same bytes.
    repository.save(repository.merging(incoming, false));
    const QByteArray first = bytes();
    repository.save(repository.merging(incoming, false));
    EXPECT_EQ(bytes(), first);
    // Pins the indented layout of an ordinary save: a line break, two spaces, and a space after
    // the colon.
    EXPECT_TRUE(first.contains("\n  \"schemaVersion\": 1"));
    EXPECT_EQ(repository.load()->sessions.size(), 2);
}

TEST_F(ImportedSessionRepositoryTest, limitsHoldOnLoadSaveAndMerge)
{
    // A thousand sessions of 25 messages make 25,000 messages, so this list sits exactly on both
    // limits and must still be saved. The extra session tried next has no messages, so that only
    // the count of sessions, 1,001, can be what refuses it.
    QList<AgentSession> thousand;
    for (int i = 0; i < 1000; ++i)
        thousand.append(session(QString::number(i), 25, i));
    EXPECT_EQ(failure([&] { store(thousand); }), std::nullopt);
    EXPECT_EQ(failure([&] { (void)repository.merging(batch({session(u"new"_s, 0, 1)}), false); }),
              Case::limitExceeded);
    // A save keeps every session this copy holds: a copy that never held the thousandth stores 999.
    thousand.removeLast();
    // The file has to go as well as the repository: either one would bring the thousandth session
    // back into the save. What is left is 999 sessions with 999 × 25 = 24,975 messages.
    std::filesystem::remove(path.toStdString());
    ImportedSessionRepository fewer(path);
    fewer.save({1, thousand, false});
    // 24,975 stored; 26 more only overflow once merged.
    EXPECT_EQ(failure([&] { (void)fewer.merging(batch({session(u"more"_s, 25, 1)}), false); }), std::nullopt);
    // One session more makes exactly 1,000, which is allowed, so only the messages can fail here:
    // 24,975 + 26 = 25,001. The line before adds 25, reaches 25,000 and passes.
    EXPECT_EQ(failure([&] { (void)fewer.merging(batch({session(u"more"_s, 26, 1)}), false); }),
              Case::limitExceeded);
    // Here a single incoming session is past the message limit by itself, whatever is stored.
    EXPECT_EQ(failure([&] { (void)fewer.merging(batch({session(u"big"_s, 25001, 1)}), false); }),
              Case::limitExceeded);
}

TEST_F(ImportedSessionRepositoryTest, fileSizeCapIsExact)
{
    store({session(u"a"_s, 1, 1)});
    std::string content = test::readFile(path.toStdString());
    // Pads the archive with spaces up to exactly the cap. White space after the closing brace is
    // still valid JSON, so the content stays readable and the single space added later changes
    // nothing but the size, which turns a successful load into limitExceeded.
    content.append(static_cast<std::size_t>(ImportedSessionRepository::maximumFileBytes) - content.size(),
                   ' ');
    test::writeFile(path.toStdString(), content);
    EXPECT_EQ(repository.load()->sessions.size(), 1);
    content += ' ';
    test::writeFile(path.toStdString(), content);
    EXPECT_EQ(failure([&] { (void)repository.load(); }), Case::limitExceeded);
}

TEST_F(ImportedSessionRepositoryTest, anUnreadableFileBlocksMergeAndSave)
{
    // The newer version carries a string where the sessions list belongs and still has to report
    // unsupportedVersion, so the version decides before the shape of the sessions does. The demo
    // session is complete and well formed apart from isDemo being true, which an imported archive
    // may not hold.
    const struct
    {
        const char* name;
        std::string content;
        Case expected;
    } cases[] = {
        {"newer version", R"({"schemaVersion":2,"sessions":"?"})", Case::unsupportedVersion},
        {"not JSON", "{", Case::invalidArchive},
        {"no flag", R"({"schemaVersion":1,"sessions":[]})", Case::invalidArchive},
        {"demo session",
         R"({"schemaVersion":1,"showingDemoData":true,"sessions":[{"id":"import:a","title":"T","projectName":"","provider":"codex","phase":"unknown","summary":"","updatedAt":0,"evidence":"imported","steps":[],"messages":[],"artifacts":[],"isDemo":true}]})",
         Case::invalidArchive},
    };
    // The repository first saves a valid archive and only then are the bad texts written over it.
    // The refusals must therefore come from reading the file again at each call, not from what the
    // repository already holds.
    store({});
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        test::writeFile(path.toStdString(), test.content);
        EXPECT_EQ(failure([&] { (void)repository.load(); }), test.expected);
        EXPECT_EQ(failure([&] { (void)repository.merging(batch({session(u"a"_s, 1, 1)}), false); }),
                  test.expected);
        // Saving is refused like loading, even for an empty list. Writing over a file that could
        // not be read would destroy content the repository never took in, so the bytes must
        // afterwards still be those of the bad file.
        EXPECT_EQ(failure([&] { store({}); }), test.expected);
        EXPECT_EQ(bytes(), QByteArray::fromStdString(test.content));
    }
}

TEST_F(ImportedSessionRepositoryTest, incomingSessionsMustKeepTheRules)
{
    // Starts from a session that would be accepted and applies one change, so that each case
    // breaks a single rule and the error can be put down to it.
    const auto broken = [](const std::function<void(AgentSession&)>& change) {
        AgentSession result = session(u"a"_s, 1, 1);
        change(result);
        return result;
    };
    // The rules in turn: the id needs its "import:" prefix, the title must be more than white
    // space, an imported session can't be running or be demo data, a provider is required, the
    // time must be finite, and message ids must be present and unique within the session.
    const QList<AgentSession> cases{
        broken([](AgentSession& s) { s.id = u"a"_s; }),
        broken([](AgentSession& s) { s.title = u" \n"_s; }),
        broken([](AgentSession& s) { s.phase = SessionPhase::running; }),
        broken([](AgentSession& s) { s.isDemo = true; }),
        broken([](AgentSession& s) { s.provider = AgentProvider(); }),
        broken([](AgentSession& s) { s.updatedAt = std::numeric_limits<double>::infinity(); }),
        broken([](AgentSession& s) { s.messages.append(s.messages.first()); }),
        broken([](AgentSession& s) { s.messages.first().id.clear(); }),
    };
    // No file exists in this test, so the refusal comes from checking the incoming sessions
    // themselves and not from a conflict with stored ones.
    for (const AgentSession& incoming : cases)
        EXPECT_EQ(failure([&] { (void)repository.merging(batch({incoming}), false); }), Case::invalidArchive);
}

TEST_F(ImportedSessionRepositoryTest, noFileMeansAnEmptyArchive)
{
    EXPECT_EQ(repository.load(), std::nullopt);
    // Merging treats a missing file as an archive without sessions. Both sessions have the time 1,
    // so the id decides the order and import:a comes first although the batch lists b first.
    const auto merged = repository.merging(batch({session(u"b"_s, 1, 1), session(u"a"_s, 1, 1)}), true);
    EXPECT_EQ(merged.sessions.first().id, u"import:a"_s);
    repository.save(merged);
    EXPECT_EQ(repository.load(), merged);
}

TEST_F(ImportedSessionRepositoryTest, aPipeOrLinkInPlaceIsRefusedWithoutBlocking)
{
    store({});
    const std::string file = path.toStdString();
    const std::string target = directory.file("elsewhere.json");
    // The link will point at a valid archive. Were its content bad, the refusal below could come
    // from the content and would say nothing about links.
    test::writeFile(target, test::readFile(file));
    ::unlink(file.c_str());
    // Opening a pipe for reading normally waits until a writer appears, and none ever does here. A
    // load that opened it that way would hang the test instead of failing it. The unlink before it
    // is needed because mkfifo doesn't replace an existing name.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_THROW((void)repository.load(), ArchiveWriteError);
    ::unlink(file.c_str());
    ASSERT_EQ(::symlink(target.c_str(), file.c_str()), 0);
    EXPECT_THROW((void)repository.load(), ArchiveWriteError);
    // A save through the link is refused too. Following it would write to a file outside the
    // archive's place.
    EXPECT_THROW(store({}), ArchiveWriteError);
}

// Writes made by another process while a save is under way: each adds one session.
int otherWrites = 0;
// Counts the writes made so far, while the counter above holds those still to make. The number
// ends up in the session ids, during1 and during2, so two writes add two different sessions, and
// the test uses it to work out how many the file should hold.
int otherWritesMade = 0;
std::string otherPath;

bool writeAsAnotherProcess(ArchiveWriteSeam::Step step)
{
    // Acts only at the verify step of a save, and only while writes are left, so a row with 0 runs
    // the same save undisturbed. With 2, the first write disturbs the save and the second is left
    // for its retry.
    if (step != ArchiveWriteSeam::Step::verify || otherWrites == 0)
        return false;
    --otherWrites;
    ++otherWritesMade;
    // Builds on whatever the file holds at this moment, so a second write keeps the first one's
    // session. There must already be a file, since value() throws without one; the test saves one
    // before it installs the handler.
    auto archive = ImportedSessionRepository(QString::fromStdString(otherPath)).load().value();
    archive.sessions.append(session(u"during"_s + QString::number(otherWritesMade), 1, 50));
    // Writes the encoded text straight to the file. A save through a repository would run the same
    // write steps, and with them this handler, again.
    test::writeFile(otherPath, ImportedSessionRepository::encode(archive).toStdString());
    return false;
}

// The demo-data switch saves the list it loaded: sessions another writer stored meanwhile (a sync
// tool, a restored backup) are merged in, never dropped; a second change during the retry is
// reported with the other writer's file left as it is.
TEST_F(ImportedSessionRepositoryTest, aSessionStoredByAnotherWriterIsNeverLost)
{
    const struct
    {
        const char* name;
        bool storedBeforeSave;
        int writesDuringSave;
        bool saved;
    } cases[] = {
        {"between load and save", true, 0, true},
        {"during the write", false, 1, true},
        {"both", true, 1, true},
        {"during the write and its retry", false, 2, false},
    };
    otherPath = path.toStdString();
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Removes the file and its backup together with the folder, so a row can't inherit
        // sessions from the one before. The new repository below starts without remembered
        // sessions for the same reason.
        std::filesystem::remove_all(directory.file("data"));
        ImportedSessionRepository mine(path);
        mine.save(ImportedSessionArchive{1, {session(u"mine"_s, 2, 10)}, false});
        const auto loaded = mine.load();
        ASSERT_TRUE(loaded);
        // A second repository on the same path stands for the other writer. It saves after mine
        // has loaded, so the list in `loaded` lacks the synced session and a plain overwrite would
        // lose it.
        if (test.storedBeforeSave) {
            ImportedSessionRepository other(path);
            other.save(other.merging(batch({session(u"synced"_s, 1, 20)}), false));
        }
        otherWrites = test.writesDuringSave;
        otherWritesMade = 0;
        // Installed only now, after the saves that set up the row, so that the handler meets
        // nothing but the save under test. The scope is local to the loop body and ends with the
        // row.
        const ArchiveWriteSeam::Scope seam(ArchiveWriteSeam::handler, writeAsAnotherProcess);
        const ImportedSessionArchive switched{1, loaded->sessions, true};
        if (!test.saved) {
            EXPECT_THROW(mine.save(switched), ArchiveWriteError);
            // The file must be the one the other writer left: mine plus one session for each write
            // made, so 1 + 2 = 3 after two writes. It is read by a new repository, because `mine`
            // has its own sessions in memory.
            EXPECT_EQ(ImportedSessionRepository(path).load()->sessions.size(), 1 + otherWritesMade);
            continue;
        }
        ASSERT_NO_THROW(mine.save(switched));
        const auto stored = ImportedSessionRepository(path).load();
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->showingDemoData);
        QStringList ids;
        for (const auto& kept : stored->sessions)
            ids.append(kept.id);
        QStringList expected{u"import:mine"_s};
        if (test.storedBeforeSave)
            expected.append(u"import:synced"_s);
        if (test.writesDuringSave > 0)
            expected.append(u"import:during1"_s);
        // Both lists are sorted because this check is about which sessions survive. In the file
        // they stand by time: in the row with both writers, during1 (50), synced (20), then mine
        // (10).
        ids.sort();
        expected.sort();
        EXPECT_EQ(ids, expected);
    }
}

} // namespace
} // namespace ferrolune::importedSessionRepositoryTest

namespace ferrolune::importedSessionRepositoryTest {
namespace {

// `text` without the white space between its tokens: lists and members a file held are written
// back in the layout it gave them, so texts are compared by their tokens.
QByteArray tokens(QByteArrayView text)
{
    QByteArray result;
    // True between an opening quote and its closing one; white space there is part of a value and
    // is kept. An escape is copied together with the character after it, so the quote in "Plan
    // \"é\"" doesn't end the string early and let the spaces after it be dropped.
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString && c == '\\') {
            result.append(c).append(text[++i]);
            continue;
        }
        if (c == '"')
            inString = !inString;
        if (inString || (c != ' ' && c != '\n' && c != '\t' && c != '\r'))
            result.append(c);
    }
    return result;
}

// What loading a file of this text gives: the tokens its sessions are written as, or the error.
std::variant<Case, QByteArray> loaded(const std::string& text)
{
    // A new directory and a new repository for each text, so that nothing remembered from an
    // earlier text can complete or hide what this one holds.
    const test::TemporaryDirectory directory;
    const std::string path = directory.file("imported-conversations.json");
    test::writeFile(path, text);
    try {
        const auto archive = ImportedSessionRepository(QString::fromStdString(path)).load();
        // The version and the flag are fixed here, so two files with the same sessions give the
        // same result whatever the rest of their documents says. Expected values are built with
        // the same arguments.
        return tokens(ImportedSessionRepository::encode({1, archive->sessions, false}));
    } catch (const ImportedSessionRepositoryError& error) {
        return error.reason();
    }
}

std::string archiveText(const QList<AgentSession>& sessions)
{
    return ImportedSessionRepository::encode({1, sessions, false}).toStdString();
}

std::string archiveText(const QList<AgentSession>& sessions, const std::function<void(Json&)>& change)
{
    // The change is made on the parsed document and dumped again, so it can add or remove members
    // but can't produce repeated keys, broken text or a special spelling of a number. Cases that
    // need those edit the text instead.
    Json document = parseJson(archiveText(sessions));
    change(document);
    return dumpJson(document);
}

// `text` with `inserted` put where `at` says; large fixtures are edited as text, not parsed again.
std::string edited(std::string text, std::size_t at, const std::string& inserted)
{
    // A position that was searched for and not found is reported here, ahead of the out_of_range
    // that insert throws for it.
    EXPECT_NE(at, std::string::npos);
    return text.insert(at, inserted);
}

// `text` with the first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    // Only the first match is replaced, so a marker must be unique in the text or be meant at its
    // first place.
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos);
    return text.replace(at, from.size(), to);
}

// Where the sessions array of an archive's text closes: its last bracket.
std::size_t sessionsEnd(const std::string& text)
{
    // Right as long as no bracket follows the sessions list in the document, which holds for the
    // texts archiveText makes from plain sessions.
    return text.rfind(']');
}

AgentSession withStepsAndArtifacts(const QString& id, int count)
{
    // The texts below hold quotes, a letter outside ASCII, and brackets, commas and colons inside
    // strings. Code that finds the end of a list by counting brackets without minding strings
    // would go wrong on them.
    AgentSession result = session(id, 2, 5);
    for (int i = 0; i < count; ++i) {
        result.steps.append(PlanStep{u"p"_s + QString::number(i), u"Plan \"é\""_s, PlanStep::State::running});
        result.artifacts.append(SessionArtifact{u"a"_s + QString::number(i), u"Name"_s, u"{[,:]}"_s});
    }
    return result;
}

TEST(ImportedSessionArchiveDecoding, readsWhatItUsesWhateverElseTheFileHolds)
{
    AgentSession full = withStepsAndArtifacts(u"full"_s, 3);
    full.nextStep = u"next"_s;
    full.workspaceKey = u"none"_s;
    const QList<AgentSession> sessions{full, session(u"other"_s, 1, 3)};
    QList<AgentSession> thousandAndOne;
    for (int i = 0; i < 1001; ++i)
        thousandAndOne.append(session(QString::number(i), 0, i));
    const AgentSession big = session(u"big"_s, 25001, 1);
    QList<AgentSession> manyArrays;
    // The sessions hold 10,000, 10,000 and 5,001 messages, 25,001 in total, while none of them is
    // past the limit alone. The count must run across sessions. The list after this one ends with
    // 5,000 instead and is exactly at the limit.
    for (int i = 0; i < 3; ++i)
        manyArrays.append(session(QString::number(i), i < 2 ? 10000 : 5001, i));
    const QList<AgentSession> twentyFiveThousand = manyArrays.mid(0, 2) + QList{session(u"2"_s, 5000, 2)};
    // One session with 5,000 steps and as many artifacts, expected to load: the limits count
    // sessions and messages, not these.
    const QList<AgentSession> thousands{withStepsAndArtifacts(u"steps"_s, 5000)};
    // Each large fixture is encoded once; its variants are edits of that text.
    const std::string thousandAndOneText = archiveText(thousandAndOne);
    const std::string bigText = archiveText({big});
    const std::string manyArraysText = archiveText(manyArrays);
    const std::size_t manyArraysSessions = manyArraysText.find('[', manyArraysText.find(R"("sessions":)"));
    // The first session with an artifact that is refused.
    Json refusedArtifact = encodeJson(thousandAndOne.first());
    // A list where an artifact object belongs, so the session is refused for its content and not
    // for its number.
    refusedArtifact["artifacts"] = Json::array({Json::array()});
    const std::string thousandsText = archiveText(thousands);
    const std::string twentyFiveThousandText = archiveText(twentyFiveThousand);
    // The archive of `sessions` with the value of the last session's (or the document's) `key`
    // written as `value`.
    const std::string sessionsText = archiveText(sessions);
    const auto placed = [&sessionsText](const std::string& key, const std::string& value) {
        // Takes the last place where the key is followed by a colon and a space, as the encoder
        // writes it, and replaces the text from there up to the next comma or line break. That
        // suits numbers, flags and strings without commas; a list or an object as the old value
        // would be cut short.
        const std::size_t at = sessionsText.rfind(key + ": ");
        EXPECT_NE(at, std::string::npos);
        const std::size_t begin = at + key.size() + 2;
        const std::size_t end = sessionsText.find_first_of(",\n", begin);
        return std::string(sessionsText).replace(begin, end - begin, value);
    };
    // 3 written in as many digits as the longest double needs.
    const std::string longest = "3." + std::string(1098, '0');
    using Outcome = std::variant<Case, QByteArray>;
    const auto written = [](const QList<AgentSession>& list) -> Outcome {
        return tokens(ImportedSessionRepository::encode({1, list, false}));
    };
    // What a plain archive's text loads back as is that text.
    const auto same = [](const std::string& text) -> Outcome {
        return tokens(QByteArray::fromStdString(text));
    };
    // The rows also fix which error wins. Broken text and refused content are reported even past a
    // limit, and a later version is reported ahead of a limit or of refused sessions, so a limit
    // can be reported only once the rest of the text was read. The long number has 1,100
    // characters and equals 3, the time of the last session, so it loads as the unchanged
    // sessions; with one more zero it is refused.
    const struct
    {
        const char* name;
        std::string text;
        Outcome expected;
    } cases[] = {
        {"ignored fields of any shape",
         archiveText(
             sessions,
             [](Json& document) {
                 document["ignored"] = Json::array({Json::object(), Json::object({{"a", Json::array()}})});
                 document["sessions"][0]["extra"] = Json::array({Json::object()});
                 document["sessions"][0]["messages"][1]["x"] = Json::object({{"y", Json::array()}});
                 document["sessions"][1]["steps"] = Json::array();
             }),
         written(sessions)},
        {"steps and artifacts of any number", thousandsText, same(thousandsText)},
        {"1001 sessions", thousandAndOneText, Case::limitExceeded},
        {"1001 sessions then a refused one",
         edited(thousandAndOneText, sessionsEnd(thousandAndOneText), ",{}"), Case::invalidArchive},
        {"25001 messages then a refused one",
         edited(bigText, bigText.find(']', bigText.find(R"("messages":)")), ",7"), Case::invalidArchive},
        {"25001 messages", bigText, Case::limitExceeded},
        {"25000 messages over many sessions", twentyFiveThousandText, same(twentyFiveThousandText)},
        {"25001 messages over many sessions", manyArraysText, Case::limitExceeded},
        {"past a limit, then a later version",
         R"({"sessions":)" +
             manyArraysText.substr(manyArraysSessions, sessionsEnd(manyArraysText) + 1 - manyArraysSessions) +
             R"(,"schemaVersion":2,"showingDemoData":false})",
         Case::unsupportedVersion},
        {"past a limit, then broken text", manyArraysText + R"(,"x":[})", Case::invalidArchive},
        {"a refused step",
         archiveText(sessions,
                     [](Json& document) {
                         // A step with an id and nothing else: the fields it lacks make the whole
                         // archive invalid.
                         document["sessions"][0]["steps"].push_back(Json::object({{"id", "q"}}));
                     }),
         Case::invalidArchive},
        {"a refused artifact past a limit",
         edited(thousandAndOneText, sessionsEnd(thousandAndOneText), "," + dumpJson(refusedArtifact)),
         Case::invalidArchive},
        {"a field of the wrong kind, however large",
         archiveText(
             sessions,
             [](Json& document) { document["sessions"][1]["title"] = Json::array({Json::object()}); }),
         Case::invalidArchive},
        {"the last sessions count",
         R"({"schemaVersion":1,"sessions":[{}],"showingDemoData":false,"sessions":)" +
             dumpJson(parseJson(archiveText(sessions))["sessions"]) + "}",
         written(sessions)},
        {"the last steps count",
         [&sessions] {
             std::string text = archiveText(sessions);
             // The 8 is the length of the key with its quotes and colon, so the text becomes
             // "steps":[{}],"steps": followed by the real list. The first list would be refused if
             // it counted; that the archive loads shows that only the last value of a repeated key
             // is judged.
             return text.insert(text.find(R"("steps":)") + 8, R"([{}],"steps":)");
         }(),
         written(sessions)},
        {"a later version, whatever its sessions",
         R"({"schemaVersion":2,"sessions":[{},7],"showingDemoData":false})", Case::unsupportedVersion},
        {"broken text after refused sessions", R"({"schemaVersion":1,"sessions":[{},{}],"x":[})",
         Case::invalidArchive},
        {"a number past a double where a field reads it",
         replaced(archiveText(sessions,
                              [](Json& document) { document["sessions"][0]["messages"][0]["date"] = "D"; }),
                  R"("D")", "1e400"),
         Case::invalidArchive},
        {"a field's number at the longest a double needs", placed(R"("updatedAt")", longest),
         written(sessions)},
        {"a field's number past the longest a double needs", placed(R"("updatedAt")", longest + "0"),
         Case::invalidArchive},
        {"a version past the longest a number needs",
         placed(R"("schemaVersion")", "1" + longest.substr(1) + "0"), Case::invalidArchive},
        {"a text where a number is read", placed(R"("updatedAt")", R"("3")"), Case::invalidArchive},
        {"a number where a text is read", placed(R"("title")", "7"), Case::invalidArchive},
        {"a list where a flag is read", placed(R"("isDemo")", "[]"), Case::invalidArchive},
        {"an object where a case name is read", placed(R"("phase")", R"({"unknown":1})"),
         Case::invalidArchive},
        {"a case name escaped", placed(R"("phase")", R"("\u0075nknown")"), written(sessions)},
        {"a case name longer than any", placed(R"("phase")", '"' + std::string(100, 'u') + '"'),
         Case::invalidArchive},
        {"a lone surrogate in a title", placed(R"("title")", R"("T\ud800")"), Case::invalidArchive},
        {"a lone surrogate in a message's text", placed(R"("text")", R"("\udc00")"), Case::invalidArchive},
        {"a lone surrogate in an identifier", placed(R"("id")", R"("import:\udbff")"), Case::invalidArchive},
        {"a lone surrogate in a case name", placed(R"("phase")", R"("\ud800")"), Case::invalidArchive},
        {"a lone surrogate in a key nothing reads", placed(R"("isDemo")", R"(false,"\ud800title":"x")"),
         written(sessions)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // The variants are equal only when both hold an error or both hold a text, and the same
        // one. EXPECT_TRUE doesn't print the operands, some of which are texts of thousands of
        // entries.
        EXPECT_TRUE(loaded(test.text) == test.expected);
    }
}

// A file a later version wrote loses nothing when this one saves it: the members it does not know,
// at every level, and the optional fields written as null.
TEST(ImportedSessionArchiveDecoding, whatALaterVersionWroteIsKeptThroughSaves)
{
    const test::TemporaryDirectory directory;
    const QString path = QString::fromStdString(directory.file("imported-conversations.json"));
    const Json later = parseJson(
        archiveText({withStepsAndArtifacts(u"full"_s, 2), session(u"plain"_s, 2, 3)}, [](Json& document) {
            document["format"] =
                Json::object({{"version", 2}, {"parts", Json::array({1, 2.5, "x", nullptr})}});
            Json& full = document["sessions"][0];
            // To this version a null here reads like a missing field, so the difference lives only
            // in what the repository kept from the file. It must be written back as null and not
            // dropped.
            full["nextStep"] = nullptr;
            full["workspaceKey"] = nullptr;
            full["pinned"] = true;
            full["messages"][1]["reaction"] = Json::object({{"kind", "like"}, {"at", nullptr}});
            full["steps"][0]["owner"] = "me";
            full["artifacts"][1]["size"] = 12;
            document["sessions"][1]["messages"][0]["edited"] = Json::array();
        }));
    test::writeFile(path.toStdString(), dumpJson(later));
    const auto fileNow = [&path] {
        return parseJson(QByteArray::fromStdString(test::readFile(path.toStdString())));
    };

    ImportedSessionRepository repository(path);
    const auto archive = repository.load();
    ASSERT_TRUE(archive);
    // As the demo-data switch saves: a new archive of the sessions held.
    repository.save(ImportedSessionArchive{1, archive->sessions, true});
    // The comparison is between parsed documents, so layout plays no part, and the expected
    // document is the later version's own with just the changes this version is meant to make.
    Json expected = later;
    expected["showingDemoData"] = true;
    EXPECT_EQ(fileNow(), expected);

    // An import that lengthens a session keeps what its stored messages held; the new one has
    // nothing to keep.
    AgentSession longer = archive->sessions.at(1);
    // Session plain held m0 and m1 and had the time 3. With a third message and the time 10 it is
    // both longer and later than the stored one, so the merge takes it in place of the stored
    // copy.
    longer.messages.append(message(9));
    longer.updatedAt = 10;
    repository.save(repository.merging(batch({longer}), true));
    expected["sessions"][1]["messages"].push_back(encodeJson(message(9)));
    expected["sessions"][1]["updatedAt"] = 10;
    // Plain has moved from 3 to 10 and is now newer than full, which stays at 5. Sessions are
    // written newest first, so the two change places.
    std::swap(expected["sessions"][0], expected["sessions"][1]);
    EXPECT_EQ(fileNow(), expected);

    // Another instance, which read nothing before, merges the file in and keeps the same.
    ImportedSessionRepository(path).save(ImportedSessionArchive{1, {}, true});
    EXPECT_EQ(fileNow(), expected);
}

// A save into a file another writer replaced merges the two copies and loses nothing either kept.
// The document's members of both stay, the replacing file's winning a key both have; a session's
// members, and its messages', come with the copy the merge keeps (the replacing file's when both
// are equal) and gain the other copy's under the keys it lacks; a session one copy alone holds
// keeps its own. The file this replaced is the backup, and the next save backs up the merge.
TEST(ImportedSessionArchiveDecoding, aMergeWithAnotherWritersFileKeepsWhatBothKept)
{
    const test::TemporaryDirectory directory;
    const std::string path = directory.file("imported-conversations.json");
    const auto fileNow = [](const std::string& name) { return parseJson(test::readFile(name)); };
    const AgentSession s1 = session(u"s1"_s, 1, 1);
    // How each session fares: s1 is equal in both files; s2 is longer and later here, with 3
    // messages at 5 against 2 at 4, so this copy of it stays; s3 exists only here and s4 only in
    // the other file.
    const Json mine =
        parseJson(archiveText({s1, session(u"s2"_s, 3, 5), session(u"s3"_s, 1, 3)}, [](Json& d) {
            d["shared"] = "mine";
            d["mineAlone"] = 1;
            d["sessions"][0]["note"] = "s1 mine";
            d["sessions"][0]["mineAlone"] = true;
            d["sessions"][1]["note"] = "s2 mine";
            d["sessions"][1]["messages"][0]["m"] = "s2 mine";
            d["sessions"][2]["note"] = "s3";
            d["sessions"][2]["messages"][0]["m"] = Json::array({"\u00e9", nullptr});
        }));
    const std::string theirs = archiveText({s1, session(u"s2"_s, 2, 4), session(u"s4"_s, 1, 2)}, [](Json& d) {
        d["shared"] = "theirs";
        d["theirsAlone"] = 2;
        d["sessions"][0]["note"] = "s1 theirs";
        d["sessions"][0]["theirsAlone"] = true;
        d["sessions"][1]["note"] = "s2 theirs";
        d["sessions"][1]["theirsAlone"] = true;
        d["sessions"][1]["messages"][0]["m"] = "s2 theirs";
        d["sessions"][1]["messages"][1]["t"] = 1;
        d["sessions"][2]["note"] = "s4";
    });
    test::writeFile(path, dumpJson(mine));
    ImportedSessionRepository repository(QString::fromStdString(path));
    const auto loaded = repository.load();
    ASSERT_TRUE(loaded);
    // The file changes after the load, so the save below meets a file it has not read while its
    // own list still comes from the old one.
    test::writeFile(path, theirs);
    repository.save({1, loaded->sessions, true});

    Json expected = mine;
    expected["showingDemoData"] = true;
    expected["shared"] = "theirs";
    expected["theirsAlone"] = 2;
    // Starts from this copy's members, so mineAlone is already there. The two snapshots are equal,
    // so the other file's copy is the one kept and its note wins. The references to s1 and s2
    // point into `expected` and must not be used once the sessions list is rebuilt below.
    Json& keptS1 = expected["sessions"][0];
    keptS1["note"] = "s1 theirs";
    keptS1["theirsAlone"] = true;
    // This copy of s2 wins, so its own note and the member m of its first message stay as they
    // are. It only gains the keys it lacks: theirsAlone on the session and t on the second
    // message.
    Json& keptS2 = expected["sessions"][1];
    keptS2["theirsAlone"] = true;
    keptS2["messages"][1]["t"] = 1;
    // Newest first.
    expected["sessions"] =
        Json::array({keptS2, expected["sessions"][2], parseJson(theirs)["sessions"][2], keptS1});
    EXPECT_EQ(fileNow(path), expected);
    EXPECT_EQ(test::readFile(path + ".bak"), theirs);
    EXPECT_EQ(ImportedSessionRepository(QString::fromStdString(path)).load()->sessions.size(), 4);

    repository.save({1, ImportedSessionRepository(QString::fromStdString(path)).load()->sessions, false});
    expected["showingDemoData"] = false;
    EXPECT_EQ(fileNow(path), expected);
    // The backup is the file as it stood before the second save, which differs from the new one
    // only in the flag.
    expected["showingDemoData"] = true;
    EXPECT_EQ(fileNow(path + ".bak"), expected);

    // An import reads the replaced file without forgetting what this copy kept.
    test::writeFile(path, theirs);
    repository.save(repository.merging(batch({session(u"s5"_s, 1, 9)}), false));
    const Json imported = fileNow(path);
    EXPECT_EQ(imported["mineAlone"], 1);
    EXPECT_EQ(imported["sessions"][0]["id"], "import:s5");
    // The last session is s1, the oldest at time 1. The file just put in place has no mineAlone,
    // so the member can only come from what the repository remembered across the replacement; the
    // new s5 stands first with the time 9.
    EXPECT_EQ(imported["sessions"].back()["mineAlone"], true);
}

// A copy that loaded `mine`, whose file another writer then replaced by `theirs`: written beside
// it and renamed over it.
struct LoadedThenReplaced
{
    LoadedThenReplaced(const std::string& mine, const std::string& theirs)
    {
        test::writeFile(path, mine);
        // The fallback covers a load that finds no file; with the text written just above, the
        // archive comes from that text.
        loaded = repository.load().value_or(ImportedSessionArchive{1, {}, true});
        test::writeFile(path + ".other", theirs);
        EXPECT_EQ(std::rename((path + ".other").c_str(), path.c_str()), 0);
    }

    // The constructor body uses the path and the repository, which works because members are
    // initialised before it runs, in this order: directory, path, repository.
    test::TemporaryDirectory directory;
    std::string path = directory.file("imported-conversations.json");
    ImportedSessionRepository repository{QString::fromStdString(path)};
    ImportedSessionArchive loaded;
};

QStringList sortedIDs(const QList<AgentSession>& sessions)
{
    QStringList ids;
    for (const AgentSession& kept : sessions)
        ids.append(kept.id);
    ids.sort();
    return ids;
}

using Road = std::function<ImportedSessionArchive(ImportedSessionRepository&, const ImportedSessionArchive&)>;

// Every way this copy saves the archive, given what it loaded.
const struct
{
    const char* name;
    Road save;
    // The sessions the road adds, of those `roadSessions()` makes.
    QStringList added;
} saveRoads[] = {
    {"import",
     [](auto& repository, auto&) {
         return repository.save(repository.merging(batch({session(u"new"_s, 1, 9)}), false));
     },
     {u"import:new"_s}},
    {"followed file's refresh lengthening s1",
     [](auto& repository, auto&) {
         // Against the stored s1 with 2 messages at time 5 this one has 3 at time 8, so it
         // replaces it. The set of ids stays the same, which is why the road lists nothing as
         // added.
         return repository.save(repository.merging(batch({session(u"s1"_s, 3, 8)}), true));
     },
     {}},
    {"demo switch",
     [](auto& repository, const auto& loaded) {
         return repository.save({1, loaded.sessions, !loaded.showingDemoData});
     },
     {}},
    {"save of an empty list",
     [](auto& repository, auto&) {
         // Saving an empty list does not empty the archive: the sessions this copy holds and those
         // in the file must come through as on the other roads.
         return repository.save({1, {}, false});
     },
     {}},
};

// This copy loads {s1, s3}; another writer renames {s1, other} over the file; then each road saves.
// s3, other and what each file held of them that this version does not read stay: in the file, in
// what the save returns, and in the backup the next save leaves. The file replaced is the backup.
TEST(ImportedSessionArchiveDecoding, everySaveRoadKeepsThisCopysAndTheFilesSessions)
{
    const std::string mine = archiveText({session(u"s1"_s, 2, 5), session(u"s3"_s, 1, 3)}, [](Json& d) {
        d["mineAlone"] = 1;
        d["sessions"][1]["note"] = "s3 mine";
        d["sessions"][1]["messages"][0]["m"] = "s3 message";
    });
    const std::string theirs = archiveText({session(u"s1"_s, 2, 5), session(u"other"_s, 1, 4)}, [](Json& d) {
        d["theirsAlone"] = 2;
        d["sessions"][1]["note"] = "other theirs";
    });
    const auto find = [](const Json& document, const std::string& id) {
        for (const Json& kept : document["sessions"])
            if (kept["id"] == id)
                return kept;
        return Json();
    };
    for (const auto& road : saveRoads) {
        SCOPED_TRACE(road.name);
        // A new pair of files and a new repository for each road, so that a road can't profit from
        // what an earlier one merged.
        LoadedThenReplaced copy(mine, theirs);
        const std::string& path = copy.path;
        const ImportedSessionArchive written = road.save(copy.repository, copy.loaded);
        // The union of both files: s1 from both, s3 from this copy alone, other from the replacing
        // file alone. With the import road's new session that makes four, and three on the rest.
        // The returned archive and the file have to agree on it.
        QStringList expected{u"import:other"_s, u"import:s1"_s, u"import:s3"_s};
        expected.append(road.added);
        expected.sort();
        EXPECT_EQ(sortedIDs(written.sessions), expected);
        const Json file = parseJson(test::readFile(path));
        EXPECT_EQ(sortedIDs(ImportedSessionRepository(QString::fromStdString(path)).load()->sessions),
                  expected);
        EXPECT_EQ(file["mineAlone"], 1);
        EXPECT_EQ(file["theirsAlone"], 2);
        EXPECT_EQ(find(file, "import:s3")["note"], "s3 mine");
        EXPECT_EQ(find(file, "import:s3")["messages"][0]["m"], "s3 message");
        EXPECT_EQ(find(file, "import:other")["note"], "other theirs");
        EXPECT_EQ(test::readFile(path + ".bak"), theirs);

        // Another mode, so that the bytes differ and the writer backs them up.
        copy.repository.save({1, copy.loaded.sessions, !written.showingDemoData});
        // The second save passes the list from the first load, which lacks `other`. That the
        // backup equals the merged file shows that the first save really stored the union and that
        // the next one backed up exactly that.
        EXPECT_EQ(parseJson(test::readFile(path + ".bak"))["sessions"], file["sessions"]);
    }
}

// This copy loads 1,000 sessions; another writer renames a file over it in which one of them is
// replaced by another: the union of 1,001 passes the limit on every road, which refuses it and
// leaves the other writer's file byte for byte. An import into 999 refuses the 1,001 it would make.
TEST(ImportedSessionArchiveDecoding, aUnionPastTheLimitIsRefusedOnEveryRoad)
{
    // With 1,000, this copy has s0 to s999 and the other file has `other` in place of s0, so the
    // union is 1,001 and even a road that adds nothing must fail. With 999 the union is 1,000 and
    // still allowed; the import's new session makes it 1,001.
    for (const int count : {1000, 999}) {
        QList<AgentSession> mineSessions;
        for (int i = 0; i < count; ++i)
            mineSessions.append(session(u"s"_s + QString::number(i), 1, i));
        QList<AgentSession> theirsSessions = mineSessions;
        theirsSessions.first() = session(u"other"_s, 1, 0);
        const std::string mine = archiveText(mineSessions);
        const std::string theirs = archiveText(theirsSessions);
        for (const auto& road : saveRoads) {
            // 999 and the other writer's session make 1,000: only a road that adds one passes.
            if (count == 999 && road.added.isEmpty())
                continue;
            SCOPED_TRACE(std::to_string(count) + " " + road.name);
            LoadedThenReplaced copy(mine, theirs);
            EXPECT_EQ(failure([&] { (void)road.save(copy.repository, copy.loaded); }), Case::limitExceeded);
            EXPECT_EQ(test::readFile(copy.path), theirs);
            // No backup may appear either: the refusal has to come before the writer touches the
            // directory's files.
            EXPECT_FALSE(std::filesystem::exists(copy.path + ".bak"));
        }
    }
}

// Two texts of kept members united by their keys as the archive reads them, escapes undone.
TEST(ImportedSessionArchiveDecoding, keptMembersUniteByKeyTheFirstWinning)
{
    const struct
    {
        QByteArray first;
        QByteArray second;
        QByteArray united;
    } cases[] = {
        {"", R"("a":1)", R"("a":1)"},
        {R"("a":1)", "", R"("a":1)"},
        {R"("a":1)", R"("a":2)", R"("a":1)"},
        {R"("a":1)", R"("b":2)", R"("a":1,"b":2)"},
        {R"("a\u0062":1)", R"("ab":2,"c":[1,{"ab":","}])", R"("a\u0062":1,"c":[1,{"ab":","}])"},
        {R"("a":1,"a":3)", R"("a":2,"b":",")", R"("a":1,"a":3,"b":",")"},
        {R"("\ud800":1)", R"("\ud800":2,"\udc00":3)", R"("\ud800":1,"\udc00":3)"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.first.toStdString() + " | " + test.second.toStdString());
        EXPECT_EQ(ImportedArchiveKeptMembers::united(test.first, test.second), test.united);
    }
}

// What the application does not show is written back as it was read.
TEST(ImportedSessionArchiveDecoding, anArchiveItWroteIsWrittenBackByteForByte)
{
    const test::TemporaryDirectory directory;
    const QString path = QString::fromStdString(directory.file("imported-conversations.json"));
    // One session has a nextStep and the other has none, so the round trip covers an optional
    // field both present and absent.
    AgentSession plain = session(u"plain"_s, 3, 9);
    plain.nextStep = u"next"_s;
    ImportedSessionRepository(path).save({1, {withStepsAndArtifacts(u"full"_s, 3), plain}, true});
    const std::string written = test::readFile(path.toStdString());
    ImportedSessionRepository repository(path);
    const auto archive = repository.load();
    ASSERT_TRUE(archive);
    // Without this the old file would still be there and could pass the comparison below without
    // having been written again. Now the text has to come from what the repository loaded.
    std::filesystem::remove(path.toStdString());
    repository.save(*archive);
    EXPECT_EQ(test::readFile(path.toStdString()), written);
    EXPECT_EQ(ImportedSessionRepository(path).load(), archive);
}

// A member this version does not read is checked as parseJson checks text, except for what the
// grammar allows and parseJson refuses: a number past a double's range, the escape of a lone
// surrogate. Nothing reads them, and they must not hide the sessions.
TEST(ImportedSessionArchiveDecoding, membersNothingReadsAreCheckedNotRead)
{
    const QList<AgentSession> sessions{withStepsAndArtifacts(u"full"_s, 1)};
    // Puts a unique marker in a message, in a step and in the document. The values under test
    // replace it as text, because most of the malformed ones could not be carried by a parsed
    // document.
    const std::string plain = archiveText(sessions, [](Json& document) {
        document["sessions"][0]["messages"][0]["x"] = "M";
        document["sessions"][0]["steps"][0]["x"] = "S";
        document["x"] = "D";
    });
    // Nested lists, used once as they are and once with one level more. A message and a step lie
    // deeper in the document than its own members, so the same value reaches different depths at
    // the three places.
    const std::string deep = std::string(511, '[') + std::string(511, ']');
    const std::string beyondParseJson[] = {
        "1e400",
        "-1e400",
        std::string(401, '9'),
        "[1e400,{\"a\":-1E+400}]",
        "\"\\ud800\"",
        "\"\\udc00x\"",
        "\"a\\uDC00b\"",
        "\"\\ud800\\ud800\"",
        "\"\\udbff\\u0041\\n\"",
        "\"\\ud800\\\\u0041\"",
        "{\"\\udfff\":[\"\\ud83d\"]}",
    };
    // Valid and invalid values mixed, without a note of which is which: the check asks parseJson
    // about the complete text and expects the archive to agree with it.
    const std::string values[] = {
        "2.50",
        " { \"a\" : [ 1 , 2 ] } ",
        deep,
        "[" + deep + "]",
        "\"\\ud83d\\ude00\"",
        "\"\xC0\xAF\"",
        "\"\xED\xA0\x80\"",
        "\"\xF4\x90\x80\x80\"",
        "\"a\tb\"",
        "[1,]",
        "01",
        "-",
        "1.",
        ".5",
        "1e",
        "tru",
        "nul",
        "{\"a\"}",
        "{\"a\":1,}",
        "\"\\x\"",
        "\"\\u12G4\"",
        "\"\\ud800\\u12G4\"",
        "\"\\ud800\\",
        "[1 2]",
        "\"\xE2\x82\xAC\"",
    };
    const auto check = [&](const std::string& value, bool grammarOnly) {
        SCOPED_TRACE(value);
        for (const char* place : {R"("M")", R"("S")", R"("D")"}) {
            SCOPED_TRACE(place);
            const std::string text = replaced(plain, place, value);
            // What parseJson says about the edited text sets the expectation. For the values that
            // only the grammar allows it must refuse, or the list above would no longer test the
            // exception it is meant for; the archive must load them nonetheless.
            bool parsed = true;
            try {
                (void)parseJson(text);
            } catch (const JsonDecodeError&) {
                parsed = false;
            }
            EXPECT_FALSE(grammarOnly && parsed);
            // A step's members go back with its list; the others are not written without theirs.
            QByteArray accepted = std::get<QByteArray>(loaded(replaced(plain, place, R"("V")")));
            accepted.replace(R"("V")", tokens(QByteArray::fromStdString(value)));
            const auto outcome = loaded(text);
            if (parsed || grammarOnly)
                EXPECT_TRUE(outcome == decltype(outcome)(accepted));
            else
                EXPECT_TRUE(outcome == decltype(outcome)(Case::invalidArchive));
        }
    };
    for (const std::string& value : beyondParseJson)
        check(value, true);
    for (const std::string& value : values)
        check(value, false);
}

// What nothing reads goes back as the file wrote it, numbers past a double's range, lone surrogates,
// their layout and the order of repeated keys included, and a file this version wrote is written
// again unchanged.
TEST(ImportedSessionArchiveDecoding, membersNothingReadsGoBackAsWritten)
{
    const test::TemporaryDirectory directory;
    const std::string path = directory.file("imported-conversations.json");
    // A whole number of 401 digits, while the largest double has 309. It can only come back intact
    // if it is kept as text.
    const std::string huge(401, '7');
    const std::string members[] = {
        R"("a\u0062":{"n" : [ 1e400 , -1e400 ]})",
        R"("big":)" + huge,
        R"("z":2.50)",
        R"("z":"again")",
        R"("\udc00k":"a\ud800\ud800")",
    };
    // The zeros are markers, later swapped for the members as text: in a message, a step, an
    // artifact, the session and the document. They are looked up without a space after the colon,
    // as dumpJson is expected to write them, and `replaced` reports a marker it can't find.
    std::string text = archiveText({withStepsAndArtifacts(u"full"_s, 1)}, [](Json& document) {
        document["sessions"][0]["messages"][1]["M"] = 0;
        document["sessions"][0]["steps"][0]["S"] = 0;
        document["sessions"][0]["artifacts"][0]["A"] = 0;
        document["sessions"][0]["nextStep"] = nullptr;
        document["sessions"][0]["W"] = 0;
        document["D"] = 0;
    });
    for (const char* place : {R"("M":0)", R"("S":0)", R"("A":0)", R"("W":0)", R"("D":0)"})
        text =
            replaced(text, place,
                     members[0] + "," + members[1] + "," + members[2] + "," + members[3] + "," + members[4]);
    test::writeFile(path, text);

    ImportedSessionRepository repository(QString::fromStdString(path));
    const auto archive = repository.load();
    ASSERT_TRUE(archive);
    ASSERT_EQ(archive->sessions.size(), 1);
    EXPECT_EQ(archive->sessions.first().messages.size(), 2);
    EXPECT_EQ(archive->sessions.first().nextStep, std::nullopt);
    repository.save({1, archive->sessions, true});
    const std::string saved = test::readFile(path);
    // In the objects written anew the separator after each key is laid out anew; the lists of
    // steps and artifacts go back whole.
    const auto count = [&saved](const std::string& part) {
        std::size_t found = 0;
        // Moves on by one character after a match, and stops when find returns npos.
        for (std::size_t at = saved.find(part); at != std::string::npos; at = saved.find(part, at + 1))
            ++found;
        return found;
    };
    for (const std::string& member : members) {
        SCOPED_TRACE(member);
        // Three with a space after the key's colon: the message, the session and the document,
        // whose objects are written anew. Two without it: the step and the artifact, whose lists
        // go back as they stood. Only the first colon in the member is changed, so spacing inside
        // its value has to survive.
        EXPECT_EQ(count(replaced(member, "\":", "\": ")), 3u);
        EXPECT_EQ(count(member), 2u);
    }
    EXPECT_NE(saved.find(R"("nextStep": null)"), std::string::npos);
    for (const char* value : {R"(: {"n" : [ 1e400 , -1e400 ]})", R"(: 2.50)", R"(: "again")"})
        EXPECT_NE(saved.find(value), std::string::npos) << value;
    EXPECT_NE(saved.find(": " + huge), std::string::npos);
    EXPECT_EQ(test::readFile(path + ".bak"), text);

    ImportedSessionRepository again(QString::fromStdString(path));
    const auto reloaded = again.load();
    EXPECT_EQ(reloaded, (ImportedSessionArchive{1, archive->sessions, true}));
    // With the file gone, the equal bytes must come from what `again` loaded, not from a file left
    // as it was.
    std::filesystem::remove(path);
    again.save(*reloaded);
    EXPECT_EQ(test::readFile(path), saved);
}

// A compact file within the limit whose indented form would pass it is saved compactly, as
// small as it was read, so it stays savable; an older reader reads it, as it reads any layout.
TEST(ImportedSessionArchiveDecoding, anAcceptedCompactArchiveStaysSavable)
{
    const test::TemporaryDirectory directory;
    const std::string path = directory.file("imported-conversations.json");
    std::string text =
        R"({"schemaVersion":1,"showingDemoData":false,"sessions":[{"artifacts":[],"evidence":"imported",)"
        R"("id":"import:codex:s","isDemo":false,"messages":[)";
    // 25,000 messages, the most an archive may hold. With so many small objects, line breaks and
    // indentation would add a great deal to the size.
    for (int i = 0; i < 25000; ++i)
        text += (i ? ",{" : "{") + (R"("date":)" + std::to_string(i) + R"(,"id":"m)" + std::to_string(i)) +
                R"(","role":"user","text":""})";
    text += R"(],"phase":"unknown","projectName":"","provider":"codex","steps":[],"summary":"",)"
            R"("title":"T","updatedAt":1e3}],"filler":")";
    const auto limit = static_cast<std::size_t>(ImportedSessionRepository::maximumFileBytes);
    // Fills the file to exactly the cap: the 2 leaves room for the closing quote and brace added
    // after the filler. With no byte to spare, an indented save could not fit.
    text += std::string(limit - text.size() - 2, 'x') + "\"}";
    ASSERT_EQ(text.size(), limit);
    test::writeFile(path, text);

    ImportedSessionRepository repository(QString::fromStdString(path));
    const auto archive = repository.load();
    ASSERT_TRUE(archive);
    ASSERT_NO_THROW(repository.save({1, archive->sessions, true}));
    const std::string saved = test::readFile(path);
    EXPECT_LT(saved.size(), limit);
    // No line break at all means that the compact form was chosen, in contrast to the indented one
    // an ordinary save produces.
    EXPECT_EQ(saved.find('\n'), std::string::npos);
    EXPECT_NE(saved.find(R"("filler":")" + std::string(1000, 'x')), std::string::npos);
    EXPECT_EQ(test::readFile(path + ".bak"), text);
    EXPECT_EQ(ImportedSessionRepository(QString::fromStdString(path)).load(),
              (ImportedSessionArchive{1, archive->sessions, true}));
    // Saved again, from the file it wrote.
    ASSERT_NO_THROW(repository.save({1, archive->sessions, false}));
    // The flag goes from true to false, one character longer, and nothing else may change. A
    // second save thus neither grows the file otherwise nor falls back to the indented layout.
    EXPECT_EQ(test::readFile(path).size(), saved.size() + 1);
    EXPECT_EQ(test::readFile(path + ".bak"), saved);
}

} // namespace
} // namespace ferrolune::importedSessionRepositoryTest

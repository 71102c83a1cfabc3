/*
 * Checks how a workspace archive kept as a JSON file is loaded and saved, and what stays on disk
 * when a save is refused. Calls mostly go through outcomeOf, which turns the expected exceptions
 * into an Outcome that can be compared with succeeded, changed, unsupported(n), invalid or unsafe.
 * The fixture is itself a WorkspaceFile, and table-driven tests make a new directory for each row
 * so that rows cannot affect one another. Order matters: an existing file may be replaced only by
 * a repository whose last load or save saw the bytes now on disk.
 */
#include "core/storage/LocalWorkspaceRepository.h"

#include "core/storage/WorkspaceRepositoryError.h"
#include "tests/core/storage/ScopedLanguage.h"
#include "tests/core/storage/StorageTestSupport.h"
#include "testsupport/Unprivileged.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace localWorkspaceRepositoryTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;
using RepositoryCase = WorkspaceRepositoryError::Case;

namespace {

// Id and time are fixed, so two archives made here differ only in their title, which is how the
// tests tell which save reached the disk.
WorkspaceArchive archiveWith(const QString& title)
{
    WorkspaceArchive archive;
    ContinuityRecord record;
    record.id = u"r1"_s;
    record.title = title;
    record.savedAt = 10.5;
    archive.records.append(record);
    return archive;
}

// What a repository call threw: a repository case, an archive case, or nothing.
struct Outcome
{
    // outcomeOf fills at most one of the two members; both empty means that the call returned
    // normally.
    std::optional<WorkspaceRepositoryError> repository;
    std::optional<ArchiveWriteError::Case> archive;

    // The whole repository error is compared, version included, so unsupported(2) does not equal
    // unsupported(0).
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Only the two expected exception types become a value. Any other exception passes through and
// fails the running test.
template <typename Body> Outcome outcomeOf(Body&& body)
{
    try {
        body();
    } catch (const WorkspaceRepositoryError& error) {
        return {error, std::nullopt};
    } catch (const ArchiveWriteError& error) {
        return {std::nullopt, error.reason()};
    }
    return {};
}

const Outcome succeeded{};
const Outcome changed{WorkspaceRepositoryError::changed(), std::nullopt};
const Outcome invalid{WorkspaceRepositoryError::invalidArchive(), std::nullopt};
Outcome unsupported(std::int64_t version)
{
    return {WorkspaceRepositoryError::unsupportedSchemaVersion(version), std::nullopt};
}
const Outcome unsafe{std::nullopt, ArchiveWriteError::Case::unsafePath};

// GoogleTest finds this by argument-dependent lookup when an expectation fails. A successful
// outcome prints as empty text.
void PrintTo(const Outcome& outcome, std::ostream* out)
{
    *out << (outcome.repository ? outcome.repository->what() : "")
         << (outcome.archive ? ArchiveWriteError(*outcome.archive).what() : "");
}

// A repository of "data/workspace.json" in a fresh directory.
class WorkspaceFile
{
public:
    std::string file() const { return m_directory.file("data/workspace.json"); }
    // When the load throws, the assignment never happens and m_loaded keeps its earlier value.
    Outcome load()
    {
        return outcomeOf([&] { m_loaded = m_repository.load(); });
    }
    Outcome save(const WorkspaceArchive& archive)
    {
        return outcomeOf([&] { m_repository.save(archive); });
    }
    // Writes past the repository, as another program would, so what the repository remembers stays
    // as it was. The result of mkdir is ignored because an earlier save may already have made the
    // directory.
    void place(const std::string& content)
    {
        ::mkdir(m_directory.file("data").c_str(), 0700);
        writeFile(file(), content);
    }

    // Must stay ahead of m_repository, whose initializer asks it for the path; members are
    // initialized in the order of declaration.
    TemporaryDirectory m_directory;
    LocalWorkspaceRepository m_repository{qpath(m_directory.file("data/workspace.json"))};
    std::optional<WorkspaceArchive> m_loaded;
};

class LocalWorkspaceRepositoryTest : public ::testing::Test, protected WorkspaceFile
{};

TEST_F(LocalWorkspaceRepositoryTest, MissingFileLoadsAsNothingAndASaveCreatesIt)
{
    EXPECT_EQ(load(), succeeded);
    EXPECT_EQ(m_loaded, std::nullopt);
    EXPECT_EQ(save(archiveWith(u"first"_s)), succeeded);

    const auto text = contentOf(file());
    EXPECT_TRUE(text.startsWith("{\n  \"preferences\""));
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so the comparison
    // also proves that none of those is set.
    EXPECT_EQ(statusOf(file()).st_mode & 07777, 0600u);
    EXPECT_EQ(statusOf(m_directory.file("data")).st_mode & 07777, 0700u);

    // A separately built repository has to read the disk, so this result cannot come from anything
    // m_repository remembers.
    LocalWorkspaceRepository other(qpath(file()));
    EXPECT_EQ(other.load(), archiveWith(u"first"_s));
}

TEST_F(LocalWorkspaceRepositoryTest, AFileItCannotUnderstandIsNeverOverwritten)
{
    struct Row
    {
        const char* name;
        const char* content;
        Outcome result;
    };
    // The version is judged before the rest: in the first row "records" is not even a list, yet
    // the answer is unsupported(2), not invalid. Zero counts as an unsupported version, while a
    // missing version or one given as text makes the archive invalid.
    const Row rows[] = {
        {"newer version", R"({"schemaVersion": 2, "records": "later format"})", unsupported(2)},
        {"version zero", R"({"schemaVersion": 0})", unsupported(0)},
        {"not JSON", "{\"schemaVersion\": 1,", invalid},
        {"no version", R"({"records": []})", invalid},
        {"version as text", R"({"schemaVersion": "1"})", invalid},
        {"damaged record", R"({"schemaVersion": 1, "records": [{"id": "x"}], "preferences": {}})", invalid},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory dir;
        const auto path = dir.file("workspace.json");
        writeFile(path, row.content);
        LocalWorkspaceRepository repository(qpath(path));

        EXPECT_EQ(outcomeOf([&] { repository.load(); }), row.result);
        // The save after a failed load must give the same refusal as the load, and must leave
        // neither changed content nor a backup.
        EXPECT_EQ(outcomeOf([&] { repository.save(archiveWith(u"mine"_s)); }), row.result);
        EXPECT_EQ(readFile(path), row.content);
        EXPECT_FALSE(exists(path + ".bak"));
    }
}

TEST_F(LocalWorkspaceRepositoryTest, SavesOnlyOverTheBytesItLastSaw)
{
    struct Row
    {
        const char* name;
        std::function<void(WorkspaceFile&)> between;
        Outcome result;
    };
    // Each `between` runs after a load and before the next save. The last row shows that content
    // decides: writing the file again with equal bytes does not count as a change.
    const Row rows[] = {
        {"untouched", [](auto&) {}, succeeded},
        {"edited on disk",
         [](auto& t) {
             // This has to be an archive the repository accepts, because the branch for changed
             // files loads it again and expects success.
             t.place(R"({"schemaVersion": 1, "records": [], "preferences": )"
                     R"({"remindersEnabled": true, "quietHoursEnabled": true,)"
                     R"( "quietStartHour": 1, "quietEndHour": 2}})");
         },
         changed},
        {"deleted", [](auto& t) { ::unlink(t.file().c_str()); }, changed},
        {"rewritten with the same bytes", [](auto& t) { t.place(readFile(t.file())); }, succeeded},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WorkspaceFile t;
        ASSERT_EQ(t.save(archiveWith(u"saved"_s)), succeeded);
        ASSERT_EQ(t.load(), succeeded);
        row.between(t);
        const auto before = readFile(t.file());

        EXPECT_EQ(t.save(archiveWith(u"next"_s)), row.result);
        // A refused save leaves the disk as it was, and a reload then takes that state as the new
        // base. In the deleted row the reload finds no file, and the last save creates it again.
        if (row.result == changed) {
            EXPECT_EQ(readFile(t.file()), before);
            EXPECT_EQ(t.load(), succeeded);
            EXPECT_EQ(t.save(archiveWith(u"after reload"_s)), succeeded);
        }
    }
}

TEST_F(LocalWorkspaceRepositoryTest, WithoutALoadOnlyAMissingFileMayBeSaved)
{
    EXPECT_EQ(save(archiveWith(u"first"_s)), succeeded);

    LocalWorkspaceRepository fresh(qpath(file()));
    // This repository has never seen the existing file, so it must refuse as if the content had
    // changed under it.
    EXPECT_EQ(outcomeOf([&] { fresh.save(archiveWith(u"blind"_s)); }), changed);
    EXPECT_EQ(m_repository.load(), archiveWith(u"first"_s));
}

TEST_F(LocalWorkspaceRepositoryTest, SavingTheSameArchiveTwiceTouchesNothing)
{
    ASSERT_EQ(save(archiveWith(u"one"_s)), succeeded);
    ASSERT_EQ(save(archiveWith(u"two"_s)), succeeded);
    // The local variable hides the member function of the same name, hence `this->file()` from
    // here on.
    const auto file = statusOf(this->file());
    const auto backup = statusOf(this->file() + ".bak");

    ASSERT_EQ(save(archiveWith(u"two"_s)), succeeded);
    // An unchanged inode shows that the file was not replaced, and the unchanged time below that
    // it was not rewritten in place.
    EXPECT_EQ(statusOf(this->file()).st_ino, file.st_ino);
    EXPECT_EQ(statusOf(this->file()).st_mtim.tv_nsec, file.st_mtim.tv_nsec);
    EXPECT_EQ(statusOf(this->file() + ".bak").st_ino, backup.st_ino);
    // The backup still holds the archive before the last real change. Had the repeated save gone
    // through, "two" would have been backed up over "one".
    EXPECT_EQ(LocalWorkspaceRepository(qpath(this->file() + ".bak")).load(), archiveWith(u"one"_s));
}

TEST_F(LocalWorkspaceRepositoryTest, AnArchiveOfAnotherVersionIsRefusedBeforeTheFileIsRead)
{
    // A link in place of the file would fail any read.
    ::mkdir(m_directory.file("data").c_str(), 0700);
    ASSERT_EQ(::symlink("/nonexistent", file().c_str()), 0);
    auto archive = archiveWith(u"x"_s);
    archive.schemaVersion = 0;
    // Getting unsupported(0) rather than unsafe proves the order of the checks; the load below
    // confirms that the link does make a read fail.
    EXPECT_EQ(save(archive), unsupported(0));
    EXPECT_EQ(load(), unsafe);
}

TEST_F(LocalWorkspaceRepositoryTest, ReadsWithTheWritersChecks)
{
    struct Row
    {
        const char* name;
        std::function<bool(const std::string& path)> setup;
    };
    const Row rows[] = {
        {"larger than the read limit",
         [](const std::string& path) {
             writeFile(path, "{}");
             // Extends the two bytes to 67108865, one more than 64 MiB (64 * 1024 * 1024 =
             // 67108864), without writing that much data.
             return ::truncate(path.c_str(), 67108865) == 0;
         }},
        {"hard-linked",
         [](const std::string& path) {
             writeFile(path, "{}");
             return ::link(path.c_str(), (path + ".other").c_str()) == 0;
         }},
        {"of another owner",
         [](const std::string& path) {
             writeFile(path, "{}");
             // Giving a file away needs root, so for an ordinary user this setup reports false and
             // the row is skipped.
             return runningAsRoot() && ::chown(path.c_str(), foreignUid(), unprivilegedGid) == 0;
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory dir;
        const auto path = dir.file("workspace.json");
        // A setup may fail only for an ordinary user; as root it fails the test, so no row is
        // skipped unnoticed there.
        if (!row.setup(path)) {
            ASSERT_FALSE(runningAsRoot());
            continue;
        }
        LocalWorkspaceRepository repository(qpath(path));
        EXPECT_EQ(outcomeOf([&] { repository.load(); }), unsafe);
        EXPECT_EQ(outcomeOf([&] { repository.save(archiveWith(u"x"_s)); }), unsafe);
    }
}

TEST_F(LocalWorkspaceRepositoryTest, CopiesShareWhatWasLoaded)
{
    ASSERT_EQ(save(archiveWith(u"one"_s)), succeeded);
    const auto copy = m_repository;
    ASSERT_EQ(copy.load(), archiveWith(u"one"_s));
    EXPECT_EQ(save(archiveWith(u"two"_s)), succeeded);
    // The copy last loaded "one", but "two" was saved since through m_repository. Succeeding
    // without a reload means that both share the remembered bytes; separate memories would give
    // changed here.
    EXPECT_EQ(outcomeOf([&] { copy.save(archiveWith(u"three"_s)); }), succeeded);
}

TEST(WorkspaceRepositoryError, MessagesNameTheVersionAndTheKeptFile)
{
    // The expected text is the Chinese one, so the language is fixed for this test and restored
    // when the object goes out of scope.
    ScopedLanguage chinese(LuneLanguage::simplifiedChinese);
    EXPECT_EQ(WorkspaceRepositoryError::unsupportedSchemaVersion(7).message(),
              u"本地记录使用了暂不支持的版本（7），原文件已保留。"_s);
    EXPECT_NE(WorkspaceRepositoryError::unsupportedSchemaVersion(7),
              WorkspaceRepositoryError::unsupportedSchemaVersion(8));
}

} // namespace

} // namespace localWorkspaceRepositoryTest

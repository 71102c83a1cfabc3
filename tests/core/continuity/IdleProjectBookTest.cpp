/*
 * Drives IdleProjectBook against real files and compares three things: the archive held in memory,
 * the archive a newly opened book reads, and the raw bytes on disk. A book loads when constructed,
 * and changes go through setThreshold, decide and forget, which save as they go. A file that
 * cannot be loaded leaves an empty book that refuses changes and keeps the file's bytes. A save
 * that fails later leaves the held archive as it was and the book usable. A file changed from
 * outside blocks saving until reload.
 */
#include "core/continuity/IdleProjectBook.h"

#include "tests/core/continuity/ContinuityFiles.h"
#include "tests/core/json/QStringPrinter.h"
#include "testsupport/Unprivileged.h"

#include <gtest/gtest.h>

namespace idleProjectBookTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;
using Case = IdleProjectErrorCase;
using Kind = IdleProjectDecision::Kind;

namespace {

// In seconds, the unit the tests use to add days to an Instant.
constexpr double day = 86400;
constexpr Instant now = 800000000;

// The key doubles as the project id, which is what a recorded decision stores as its key. The
// default activity is 20 days before `now`.
IdleProject project(const QString& key, Instant lastActivityAt = now - 20 * day)
{
    IdleProject project;
    project.id = key;
    project.displayName = u"name "_s + key;
    project.lastActivityAt = lastActivityAt;
    project.idleSince = lastActivityAt;
    return project;
}

// What a book operation threw, if anything.
template <typename Body> std::optional<IdleProjectError> failure(Body&& body)
{
    // Catches IdleProjectError alone; an exception of another type escapes and fails the test.
    return failureOf<IdleProjectError>(std::forward<Body>(body));
}

// The times 10.25 and 5.5 have exact binary forms, so tests can compare them with ==.
const char* const oneDecision = R"({"schemaVersion": 1, "thresholdDays": 14, "decisions": [
    {"key": "p-a", "kind": "dropped", "decidedAt": 10.25, "activityAtDecision": 5.5, "displayName": "a"}]})";

// The file sits in a "data" subdirectory that does not exist at the start, so a first save has to
// create the directory as well.
class IdleProjectBookTest : public ::testing::Test
{
protected:
    std::string file() const { return m_directory.file("data/idle-projects.json"); }
    // Can be called repeatedly: mkdir fails harmlessly once the directory is there, and the
    // content is replaced.
    void place(const std::string& content)
    {
        ::mkdir(m_directory.file("data").c_str(), 0700);
        writeFile(file(), content);
    }
    // Reads the file anew, so comparing open().archive() with a live book's archive shows that
    // memory and disk agree.
    IdleProjectBook open() const { return IdleProjectBook(qpath(file())); }

    TemporaryDirectory m_directory;
};

TEST_F(IdleProjectBookTest, WithoutAFileStartsFromDefaultsAndAThresholdCreatesIt)
{
    IdleProjectBook book = open();
    EXPECT_EQ(book.storageError(), std::nullopt);
    EXPECT_TRUE(book.canWrite());
    EXPECT_EQ(book.archive(), IdleProjectArchive{});
    // Opening a book without a file must not create one; the first change does.
    EXPECT_FALSE(exists(file()));

    book.setThreshold(7);
    // The mask 07777 also covers the set-id and sticky bits, so these must be clear too.
    EXPECT_EQ(statusOf(file()).st_mode & 07777, 0600u);
    EXPECT_EQ(statusOf(m_directory.file("data")).st_mode & 07777, 0700u);
    EXPECT_EQ(parseJson(contentOf(file())),
              parseJson(R"({"schemaVersion": 1, "thresholdDays": 7, "decisions": []})"));
    // Fixes the layout, which the parsed comparison above ignores: two-space indentation with
    // "decisions" as the first key.
    EXPECT_TRUE(contentOf(file()).startsWith("{\n  \"decisions\""));

    book.setThreshold(30);
    EXPECT_EQ(open().archive().thresholdDays, 30);
    // 5 is not an accepted threshold. The refusal must leave 30 both in memory and on disk.
    EXPECT_EQ(failure([&] { book.setThreshold(5); }), IdleProjectError(Case::invalidArchive));
    EXPECT_EQ(book.thresholdDays(), 30);
    EXPECT_EQ(open().archive().thresholdDays, 30);
}

TEST_F(IdleProjectBookTest, ReadsItsOwnFileBackExactly)
{
    place(oneDecision);
    IdleProjectBook book = open();
    ASSERT_EQ(book.storageError(), std::nullopt);
    EXPECT_EQ(book.thresholdDays(), 14);
    EXPECT_EQ(book.decisions(),
              (QList<IdleProjectDecision>{{u"p-a"_s, Kind::dropped, 10.25, 5.5, std::nullopt, u"a"_s}}));

    // 0.1 + 0.2 is the double 0.30000000000000004, so a writer that rounds to fewer digits would
    // fail the comparison below.
    IdleProject fractional = project(u"p-b"_s, 0.1 + 0.2);
    book.decide(Kind::snoozed, {fractional}, {}, 2, now + 0.123456789);
    EXPECT_EQ(open().archive(), book.archive());
}

TEST_F(IdleProjectBookTest, AFileItCannotTrustIsKeptAndRefused)
{
    const std::string valid = R"({"schemaVersion": 1, "thresholdDays": 7, "decisions": []})";
    const auto decisionsOf = [](const std::string& decisions) {
        return R"({"schemaVersion": 1, "thresholdDays": 7, "decisions": [)" + decisions + "]}";
    };
    // Numbers the keys because two decisions with one key make a file invalid, which would hide
    // the count limit being tested.
    const auto many = [](int count) {
        std::string decisions;
        for (int index = 0; index < count; ++index)
            decisions +=
                (index ? "," : "") + std::string(R"({"key": "p-)") + std::to_string(index) +
                R"(", "kind": "resumed", "decidedAt": 1, "activityAtDecision": 1, "displayName": ""})";
        return decisions;
    };
    // One byte over the 1024 allowed for a name; the letters are ASCII, so characters and bytes
    // are equal in number.
    const std::string name1025 =
        R"({"key": "p-a", "kind": "resumed", "decidedAt": 1, "activityAtDecision": 1, "displayName": ")" +
        std::string(1025, 'n') + "\"}";
    // Limits are tried on both sides: "p-" plus 62 letters is a key of 64 bytes and loads, one
    // letter more is refused. Too many bytes or decisions give archiveTooLarge, other faults
    // invalidArchive. A later version is reported as unsupportedVersion even though its
    // "decisions" is not a list, so the version has to be judged before the shape.
    const struct
    {
        const char* name;
        std::string content;
        // Empty means the file loads without error.
        std::optional<Case> result;
    } cases[] = {
        {"exactly the limit", paddedTo(valid, 1048576), std::nullopt},
        {"one byte over", paddedTo(valid, 1048577), Case::archiveTooLarge},
        {"empty", "", Case::invalidArchive},
        {"not JSON", "{\"schemaVersion\": 1,", Case::invalidArchive},
        {"later version, other shape", R"({"schemaVersion": 2, "decisions": "junk"})",
         Case::unsupportedVersion},
        {"no version", R"({"thresholdDays": 7, "decisions": []})", Case::invalidArchive},
        {"threshold not offered", R"({"schemaVersion": 1, "thresholdDays": 5, "decisions": []})",
         Case::invalidArchive},
        {"unknown kind",
         decisionsOf(
             R"({"key": "p-a", "kind": "ignored", "decidedAt": 1, "activityAtDecision": 1, "displayName": ""})"),
         Case::invalidArchive},
        {"two decisions of one key",
         decisionsOf(
             R"({"key": "p-a", "kind": "resumed", "decidedAt": 1, "activityAtDecision": 1, "displayName": ""},
                        {"key": "p-a", "kind": "dropped", "decidedAt": 2, "activityAtDecision": 1, "displayName": ""})"),
         Case::invalidArchive},
        {"key without p-",
         decisionsOf(
             R"({"key": "q-a", "kind": "resumed", "decidedAt": 1, "activityAtDecision": 1, "displayName": ""})"),
         Case::invalidArchive},
        {"key of 64 bytes",
         decisionsOf(R"({"key": "p-)" + std::string(62, 'a') +
                     R"(", "kind": "resumed", "decidedAt": 1, "activityAtDecision": 1, "displayName": ""})"),
         std::nullopt},
        {"key of 65 bytes",
         decisionsOf(R"({"key": "p-)" + std::string(63, 'a') +
                     R"(", "kind": "resumed", "decidedAt": 1, "activityAtDecision": 1, "displayName": ""})"),
         Case::invalidArchive},
        {"snoozed without an end",
         decisionsOf(
             R"({"key": "p-a", "kind": "snoozed", "decidedAt": 1, "activityAtDecision": 1, "displayName": ""})"),
         Case::invalidArchive},
        {"dropped with an end",
         decisionsOf(
             R"({"key": "p-a", "kind": "dropped", "decidedAt": 1, "activityAtDecision": 1, "until": 3, "displayName": ""})"),
         Case::invalidArchive},
        {"name over 1024 bytes", decisionsOf(name1025), Case::invalidArchive},
        {"2000 decisions", decisionsOf(many(2000)), std::nullopt},
        {"2001 decisions", decisionsOf(many(2001)), Case::archiveTooLarge},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        place(each.content);
        IdleProjectBook book = open();
        // Converts the optional case to an optional error; an empty one stays empty and so expects
        // no storage error.
        EXPECT_EQ(book.storageError(), std::optional<IdleProjectError>(each.result));
        if (!each.result)
            continue;
        EXPECT_FALSE(book.canWrite());
        EXPECT_EQ(book.archive(), IdleProjectArchive{});
        // A change is refused with the same error the load produced, so the caller learns why the
        // book is blocked.
        EXPECT_EQ(failure([&] { book.decide(Kind::dropped, {project(u"p-z"_s)}, {}, std::nullopt, now); }),
                  IdleProjectError(*each.result));
        EXPECT_EQ(failure([&] { book.setThreshold(3); }), IdleProjectError(*each.result));
        EXPECT_EQ(book.archive(), IdleProjectArchive{});
        // Nothing to do is no failure, even now.
        EXPECT_EQ(failure([&] { book.decide(Kind::dropped, {}, {}, std::nullopt, now); }), std::nullopt);
        EXPECT_EQ(failure([&] { book.forget(u"p-z"_s); }), std::nullopt);
        // After the refused changes the file still has its original bytes, and no backup copy has
        // appeared beside it.
        EXPECT_EQ(readFile(file()), each.content);
        EXPECT_FALSE(exists(file() + ".bak"));
    }
}

TEST_F(IdleProjectBookTest, SomethingElseAtThePathIsInvalidAndNeverWaitedOn)
{
    for (const Intruder& intruder : intruders) {
        SCOPED_TRACE(intruder.name);
        TemporaryDirectory directory;
        // Lies outside the tested path and has valid content, so the link case is refused for
        // being a link.
        const std::string valid = directory.file("valid.json");
        writeFile(valid, oneDecision);
        const std::string path = directory.file("idle-projects.json");
        ASSERT_TRUE(intruder.place(path, valid));
        // Opening and saving both run in the child, where a failed EXPECT would not be counted in
        // the parent. The outcome is therefore returned as a bool.
        EXPECT_TRUE(finishesWithin(10, [&] {
            IdleProjectBook book(qpath(path));
            return book.storageError() == IdleProjectError(Case::invalidArchive) &&
                   failure([&] { book.setThreshold(3); }) == IdleProjectError(Case::invalidArchive);
        }));
        // The refused setThreshold must not have written through the link into its target.
        EXPECT_EQ(readFile(valid), oneDecision);
    }
}

TEST_F(IdleProjectBookTest, RecordsOneDecisionPerProjectAtTheEnd)
{
    IdleProjectBook book = open();
    // The session belongs to p-a and is 3 days old, newer than the project's own 20 days. A
    // decision on p-a must therefore record now - 3 * day, while p-b has no session here and keeps
    // its own time.
    AgentSession newer;
    newer.id = u"s"_s;
    newer.workspaceKey = u"p-a"_s;
    newer.updatedAt = now - 3 * day;
    // Without a given number of days a snooze lasts 3 days, and 0 or -4 is raised to 1 day. Kinds
    // other than snoozed get no end, even when days are passed.
    const struct
    {
        const char* name;
        Kind kind;
        IdleProject project;
        std::optional<int> snoozeDays;
        Instant activity;
        std::optional<Instant> until;
    } cases[] = {
        {"snooze of no given days", Kind::snoozed, project(u"p-b"_s), std::nullopt, now - 20 * day,
         now + 3 * day},
        {"snooze of 0 days", Kind::snoozed, project(u"p-b"_s), 0, now - 20 * day, now + day},
        {"snooze of -4 days", Kind::snoozed, project(u"p-b"_s), -4, now - 20 * day, now + day},
        {"snooze of 7 days", Kind::snoozed, project(u"p-b"_s), 7, now - 20 * day, now + 7 * day},
        {"resumed, days ignored", Kind::resumed, project(u"p-b"_s), 7, now - 20 * day, std::nullopt},
        {"dropped while its sessions are held", Kind::dropped, project(u"p-a"_s), std::nullopt, now - 3 * day,
         std::nullopt},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        book.decide(each.kind, {each.project}, {newer}, each.snoozeDays, now);
        // A repeated decision on p-b must move to the end of the list and replace the earlier one.
        const IdleProjectDecision& last = book.decisions().last();
        EXPECT_EQ(last, (IdleProjectDecision{each.project.id, each.kind, now, each.activity, each.until,
                                             each.project.displayName}));
        EXPECT_EQ(book.decisions().count(last), 1);
        EXPECT_EQ(open().archive(), book.archive());
    }
    // The five decisions on p-b have become one, and p-a adds the second.
    EXPECT_EQ(book.decisions().size(), 2);

    book.forget(u"p-b"_s);
    EXPECT_EQ(book.decisions().size(), 1);
    EXPECT_EQ(open().archive(), book.archive());
}

TEST_F(IdleProjectBookTest, KeepsTheNewestTwoThousandDecisions)
{
    IdleProjectArchive full;
    for (int index = 0; index < 2000; ++index) {
        // Recorded out of time order, so the oldest is not the first.
        const Instant decidedAt = index == 700 ? 1 : 1000 + index;
        full.decisions.append({u"p-%1"_s.arg(index), Kind::resumed, decidedAt, 1, std::nullopt, QString()});
    }
    // Saves the full list directly through the repository, so the book under test starts exactly
    // at its limit.
    IdleProjectRepository(qpath(file())).save(full, std::nullopt);
    IdleProjectBook book = open();
    ASSERT_EQ(book.storageError(), std::nullopt);

    book.decide(Kind::dropped, {project(u"p-new"_s)}, {}, std::nullopt, now);
    EXPECT_EQ(book.decisions().size(), 2000);
    // At the limit the newest decision is expected first, unlike in the short list of the previous
    // test, where it is last.
    EXPECT_EQ(book.decisions().first().key, u"p-new"_s);
    EXPECT_FALSE(std::any_of(book.decisions().cbegin(), book.decisions().cend(),
                             [](const IdleProjectDecision& decision) { return decision.key == u"p-700"_s; }));
    EXPECT_EQ(open().archive(), book.archive());
}

TEST_F(IdleProjectBookTest, RefusesToWriteOverAnOutsideChangeUntilReloaded)
{
    place(oneDecision);
    IdleProjectBook book = open();
    const IdleProjectArchive before = book.archive();

    // Any change since the book read the file is one, even when every value it reads stays.
    for (const std::string& same : {parseJson(std::string(oneDecision)).dump(),
                                    std::string(oneDecision).insert(1, R"("addedLater": {"x": 1}, )")}) {
        // The first variant is the same JSON without its spacing, the second has one unknown key
        // inserted just after the opening brace.
        SCOPED_TRACE(same);
        // Restores the known bytes before `reader` opens, so the write that follows is the one
        // change it has to notice.
        place(oneDecision);
        IdleProjectBook reader = open();
        writeFile(file(), same);
        EXPECT_EQ(failure([&] { reader.setThreshold(30); }), IdleProjectError(Case::changedOnDisk));
        EXPECT_EQ(readFile(file()), same);
        EXPECT_EQ(reader.archive(), before);
    }
    place(oneDecision);
    // `book` was opened before the loop, and the file has been rewritten since. It holds the same
    // bytes again, so the save is allowed.
    EXPECT_EQ(failure([&] { book.setThreshold(30); }), std::nullopt);

    const std::string outside =
        R"({"schemaVersion": 1, "thresholdDays": 3, "decisions": [
        {"key": "p-o", "kind": "resumed", "decidedAt": 1, "activityAtDecision": 1, "displayName": "o"}]})";
    writeFile(file(), outside);
    const IdleProjectArchive mine = book.archive();
    // The copy takes over what the original knew of the file, so it refuses the outside change
    // too.
    const std::unique_ptr<IdleProjectBookInterface> copy = book.clone();
    EXPECT_EQ(failure([&] { copy->decide(Kind::dropped, {project(u"p-z"_s)}, {}, std::nullopt, now); }),
              IdleProjectError(Case::changedOnDisk));
    EXPECT_EQ(copy->archive(), mine);
    // Refusing to overwrite is not a load error: the held archive stays as it was and reload() is
    // enough to go on.
    EXPECT_EQ(copy->storageError(), std::nullopt);
    EXPECT_EQ(readFile(file()), outside);

    copy->reload();
    EXPECT_EQ(copy->archive().thresholdDays, 3);
    EXPECT_EQ(failure([&] { copy->decide(Kind::dropped, {project(u"p-z"_s)}, {}, std::nullopt, now); }),
              std::nullopt);
    // The outside file's p-o and the new p-z; the p-a decision held before the reload is gone.
    EXPECT_EQ(copy->archive().decisions.size(), 2);
    // The original is a value of its own.
    EXPECT_EQ(book.archive(), mine);
    // `before` has threshold 14 and `mine` 30, which shows that the save after the loop did change
    // the book.
    EXPECT_NE(before, mine);
}

TEST_F(IdleProjectBookTest, NamesAreCutToWholeCharactersThatFitTheFile)
{
    // One visible character made of four 4-byte emoji and three 3-byte joiners, 25 bytes in UTF-8.
    // The byte limit therefore applies before the character limit: 1024 / 25 gives 40 families,
    // 1000 bytes.
    const QString family = u"👨‍👩‍👧‍👦"_s;
    // A letter and a combining mark count as one character, so 200 of them are kept although that
    // is 400 UTF-16 units. At 3 bytes each they take 600 bytes.
    const QString accented = u"e\u0301"_s;
    const struct
    {
        const char* name;
        QString displayName;
        QString stored;
    } cases[] = {
        {"250 plain characters", QString(250, u'x'), QString(200, u'x')},
        {"250 families", family.repeated(250), family.repeated(1024 / family.toUtf8().size())},
        {"combining marks", accented.repeated(400), accented.repeated(200)},
        {"short", u"api"_s, u"api"_s},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        // Opens the file the previous pass saved; the decision on p-a replaces the one from that
        // pass.
        IdleProjectBook book = open();
        IdleProject named = project(u"p-a"_s);
        named.displayName = each.displayName;
        EXPECT_EQ(failure([&] { book.decide(Kind::dropped, {named}, {}, std::nullopt, now); }), std::nullopt);
        EXPECT_EQ(book.decisions().last().displayName, each.stored);
        EXPECT_LE(each.stored.toUtf8().size(), 1024);
        EXPECT_EQ(open().archive(), book.archive());
    }
}

TEST_F(IdleProjectBookTest, AWriteThatFailsLeavesTheBookUsable)
{
    // A relative path is refused when the book is constructed, before a change is tried.
    EXPECT_EQ(IdleProjectBook(u"relative/idle-projects.json"_s).storageError(),
              IdleProjectError(Case::storageUnavailable));

    place(oneDecision);
    // Directory permissions do not stop root, so the failing save has to run as an ordinary user
    // who owns the directory.
    handToUnprivileged(m_directory.path());
    runUnprivileged([&] {
        IdleProjectBook book = open();
        ASSERT_EQ(book.storageError(), std::nullopt);
        // 0500 leaves the directory readable but lets no file be created or replaced in it.
        ASSERT_EQ(::chmod(m_directory.file("data").c_str(), 0500), 0);
        EXPECT_EQ(failure([&] { book.setThreshold(3); }), IdleProjectError(Case::storageUnavailable));
        // Unlike a failed load, a failed save is not kept as the storage error, and the threshold
        // returns to 14. The same book can save once the directory is writable again.
        EXPECT_EQ(book.storageError(), std::nullopt);
        EXPECT_EQ(book.thresholdDays(), 14);
        ASSERT_EQ(::chmod(m_directory.file("data").c_str(), 0700), 0);
        EXPECT_EQ(failure([&] { book.setThreshold(3); }), std::nullopt);
    });
    // Opens the file afresh to confirm that the second attempt reached the disk.
    EXPECT_EQ(IdleProjectBook(qpath(file())).thresholdDays(), 3);
}

} // namespace

} // namespace idleProjectBookTest

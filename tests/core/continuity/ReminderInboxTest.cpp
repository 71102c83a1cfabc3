/*
 * Exercises the inbox that keeps acknowledged reminder occurrences in a JSON file, using real
 * files in a temporary directory. Most tests act through acknowledge, restore and dueRecords, then
 * open a second inbox on the same path or read the bytes, to show that memory and disk agree. An
 * archive that is refused or was changed from outside sets storageError, after which the inbox
 * lists nothing, refuses to acknowledge and leaves the file alone; reload() reads it afresh. A
 * refused request or a failed write is thrown without setting storageError, so the inbox can go
 * on.
 */
#include "core/continuity/ReminderInbox.h"

#include "tests/core/continuity/ContinuityFiles.h"
#include "tests/core/json/QStringPrinter.h"
#include "testsupport/Unprivileged.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <limits>

namespace reminderInboxTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;
using Case = ReminderInboxErrorCase;
using State = ContinuityRecord::State;

namespace {

// Passed to each call that reads the hour, so the machine's own time zone has no say in quiet
// hours.
const QTimeZone utc = QTimeZone::utc();
// Noon, outside the default quiet hours.
const Instant noon =
    instantFromUnix(static_cast<double>(QDateTime(QDate(2026, 3, 10), QTime(12, 0), utc).toSecsSinceEpoch()));
const UserPreferences preferences;

// Due by lack of progress alone: 400000 seconds are over four and a half days, past the 259200
// (three days) at which an active record without a reminder time falls due. The .125 has an exact
// binary form, so subtracting it loses nothing.
ContinuityRecord dueRecord(const QString& id, bool isDemo = false)
{
    ContinuityRecord record;
    record.id = id;
    record.state = State::active;
    record.lastProgressAt = noon - 400000.125;
    record.isDemo = isDemo;
    return record;
}

// A file of `count` acknowledgements of the records "r0", "r1", … each id padded to `idBytes`, as
// Json::dump(2) writes it; the text is put together directly as building the tree costs far more.
std::string archiveText(int count, std::size_t idBytes = 2, bool isDemo = false)
{
    const std::string entryHead = R"(
    {
      "acknowledgedAt": 5.5,
      "occurrence": {
        "isDemo": )" + std::string(isDemo ? "true" : "false") +
                                  R"(,
        "lastProgressAt": 1.25,
        "recordID": ")";
    const std::string entryTail = R"("
      }
    })";
    std::string text = R"({
  "acknowledgements": [)";
    // The 8 spare bytes an entry cover its comma and an id longer than idBytes: "r10000" with
    // idBytes 2 needs 4 more. The 64 covers the text round the list.
    text.reserve(static_cast<std::size_t>(count) * (entryHead.size() + entryTail.size() + idBytes + 8) + 64);
    for (int index = 0; index < count; ++index) {
        std::string id = "r" + std::to_string(index);
        // Pads but never shortens. Cutting "r10" to two bytes would repeat "r1", and an archive
        // with one id twice in one mode is refused.
        id.resize(std::max(idBytes, id.size()), 'x');
        text += (index == 0 ? "" : ",") + entryHead + id + entryTail;
    }
    text += count == 0 ? "]" : "\n  ]";
    return text + ",\n  \"schemaVersion\": 1\n}";
}

// Names the error type once, so a test can compare the result directly with a ReminderInboxError.
// An empty optional is unequal to any error, so a body that fails to throw is noticed.
template <typename Body> std::optional<ReminderInboxError> failure(Body&& body)
{
    return failureOf<ReminderInboxError>(std::forward<Body>(body));
}

QStringList idsOf(const QList<ContinuityRecord>& records)
{
    QStringList ids;
    for (const ContinuityRecord& record : records)
        ids.append(record.id);
    return ids;
}

// GoogleTest builds a new fixture for each test, so each starts in a directory of its own with no
// archive. Tests that skip place() also leave it to the inbox to create the folders on its first
// write.
class ReminderInboxTest : public ::testing::Test
{
protected:
    std::string file() const { return m_directory.file("data/nested/reminder-acknowledgements.json"); }
    // The results of mkdir are ignored on purpose of reuse: loops call this again, when the
    // folders already exist.
    void place(const std::string& content)
    {
        ::mkdir(m_directory.file("data").c_str(), 0700);
        ::mkdir(m_directory.file("data/nested").c_str(), 0700);
        writeFile(file(), content);
    }
    // Reads the file anew each time, so comparing open() with an inbox in use compares disk with
    // memory.
    ReminderInbox open() const { return ReminderInbox(qpath(file())); }
    // Passes the record's present occurrence as the one the user saw. Tests in which the two
    // differ call the inbox directly.
    static bool acknowledge(ReminderInbox& inbox, const ContinuityRecord& record, Instant now = noon,
                            const UserPreferences& given = preferences)
    {
        return inbox.acknowledge(record, ReminderOccurrence::of(record), given, now, utc);
    }

    TemporaryDirectory m_directory;
};

TEST_F(ReminderInboxTest, AcknowledgingHidesOneOccurrenceUntilTheRecordMoves)
{
    ReminderInbox inbox = open();
    ASSERT_EQ(inbox.storageError(), std::nullopt);
    ContinuityRecord timed = dueRecord(u"timed"_s);
    timed.state = State::snoozed;
    // Just past, so due. As 0.1 has no exact binary form, the comparisons below also show that the
    // written number reads back as the same double.
    timed.remindAt = noon - 0.1;
    const ContinuityRecord plain = dueRecord(u"plain"_s);
    const QList<ContinuityRecord> records{plain, timed};
    EXPECT_EQ(idsOf(inbox.dueRecords(records, preferences, noon, utc)),
              (QStringList{u"plain"_s, u"timed"_s}));

    // Acknowledged in the opposite order to the list, so index 0 in the file is the timed record
    // and index 1 the plain one.
    EXPECT_TRUE(acknowledge(inbox, timed));
    EXPECT_TRUE(acknowledge(inbox, plain));
    // The mask keeps the permission bits with setuid, setgid and sticky; what remains must be read
    // and write for the owner alone.
    EXPECT_EQ(statusOf(file()).st_mode & 07777, 0600u);
    EXPECT_TRUE(inbox.isAcknowledged(plain));
    EXPECT_EQ(inbox.dueRecords(records, preferences, noon, utc), QList<ContinuityRecord>());

    // Written without a reminder time where there is none, and read back exactly.
    const Json written = parseJson(contentOf(file()));
    EXPECT_FALSE(written["acknowledgements"][1]["occurrence"].contains("remindAt"));
    EXPECT_EQ(written["acknowledgements"][0]["occurrence"]["remindAt"], noon - 0.1);
    EXPECT_EQ(open().acknowledgements(), inbox.acknowledgements());

    // A second time changes nothing, even once no longer due.
    const QByteArray before = contentOf(file());
    // 1e7 seconds are about 115 days, which puts the time before the last progress. An existing
    // acknowledgement therefore has to be found before the check for being due, or this would
    // throw notDue.
    EXPECT_FALSE(acknowledge(inbox, plain, noon - 1e7));
    EXPECT_EQ(contentOf(file()), before);

    // A new reminder time is a new occurrence; acknowledging it replaces the old one at the end.
    ContinuityRecord moved = timed;
    // Still in the past, so the new occurrence is due at once.
    moved.remindAt = noon - 0.05;
    EXPECT_EQ(idsOf(inbox.dueRecords({plain, moved}, preferences, noon, utc)), QStringList{u"timed"_s});
    EXPECT_TRUE(acknowledge(inbox, moved));
    // Two, not three: the record's earlier acknowledgement is gone and the plain one remains. It
    // must hold before last() is called.
    ASSERT_EQ(inbox.acknowledgements().size(), 2);
    EXPECT_EQ(inbox.acknowledgements().last().occurrence, ReminderOccurrence::of(moved));
    EXPECT_EQ(open().acknowledgements(), inbox.acknowledgements());

    // Restored, it is listed again.
    EXPECT_TRUE(inbox.restore(moved, ReminderOccurrence::of(moved)));
    // Nothing is left to restore, which is reported as false and not as an error.
    EXPECT_FALSE(inbox.restore(moved, ReminderOccurrence::of(moved)));
    EXPECT_EQ(idsOf(inbox.dueRecords({plain, moved}, preferences, noon, utc)), QStringList{u"timed"_s});
    EXPECT_EQ(open().acknowledgements(), inbox.acknowledgements());
}

TEST_F(ReminderInboxTest, RefusesWhatIsNotDueOrNoLongerWhatTheUserSaw)
{
    ReminderInbox inbox = open();
    ContinuityRecord early = dueRecord(u"early"_s);
    // The reminder time decides although the progress is old enough on its own.
    early.remindAt = noon + 60;
    ContinuityRecord parked = dueRecord(u"parked"_s);
    parked.state = State::parked;
    UserPreferences allDay;
    // The end hour is exclusive, so 0 to 23 makes all but the last hour of the day quiet, noon
    // included.
    allDay.quietStartHour = 0;
    allDay.quietEndHour = 23;
    const struct
    {
        const char* name;
        ContinuityRecord record;
        UserPreferences preferences;
        Instant now;
    } cases[] = {
        {"quiet hours", dueRecord(u"r"_s), allDay, noon},
        {"before its time", early, preferences, noon},
        {"parked", parked, preferences, noon},
        {"no time at all", dueRecord(u"r"_s), preferences, std::numeric_limits<double>::quiet_NaN()},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(failure([&] { acknowledge(inbox, each.record, each.now, each.preferences); }),
                  ReminderInboxError(Case::notDue));
    }
    const ContinuityRecord record = dueRecord(u"r"_s);
    ReminderOccurrence seen = ReminderOccurrence::of(record);
    // The record itself is due, so the mismatch of one second is what causes the refusal: it
    // stands for a record that moved after the user saw it.
    seen.lastProgressAt -= 1;
    EXPECT_EQ(failure([&] { inbox.acknowledge(record, seen, preferences, noon, utc); }),
              ReminderInboxError(Case::occurrenceChanged));
    EXPECT_EQ(failure([&] { inbox.restore(record, seen); }), ReminderInboxError(Case::occurrenceChanged));
    EXPECT_FALSE(inbox.restore(record, ReminderOccurrence::of(record)));
    EXPECT_EQ(inbox.storageError(), std::nullopt);
    // None of the refusals above may write anything, so the file was never created.
    EXPECT_FALSE(exists(file()));
}

// Goes through the limits from both sides. The limits are inclusive: 2097152 bytes, 10,000 entries
// and ids of 4096 bytes load, one more of each does not.
TEST_F(ReminderInboxTest, AFileItCannotTrustListsNothingAndIsKept)
{
    const std::string id4096 = archiveText(1, 4096);
    const struct
    {
        const char* name;
        std::string content;
        // Empty where the archive must load. A later version is reported as such even when its
        // entries have another shape, so the version is looked at before the rest. An id may
        // appear once for each value of isDemo, not twice for the same one.
        std::optional<Case> result;
    } cases[] = {
        {"exactly the limit", paddedTo(archiveText(1), 2097152), std::nullopt},
        {"one byte over", paddedTo(archiveText(1), 2097153), Case::archiveTooLarge},
        {"later version, other shape", R"({"schemaVersion": 2, "acknowledgements": 7})",
         Case::unsupportedVersion},
        {"no version", R"({"acknowledgements": []})", Case::invalidArchive},
        {"not JSON", "[", Case::invalidArchive},
        {"10,000 entries", archiveText(10000), std::nullopt},
        {"10,001 entries", archiveText(10001), Case::archiveTooLarge},
        {"an id of 4096 bytes", id4096, std::nullopt},
        {"an id of 4097 bytes", archiveText(1, 4097), Case::invalidArchive},
        {"a blank id",
         R"({"schemaVersion": 1, "acknowledgements": [{"acknowledgedAt": 1,
            "occurrence": {"recordID": " \n\t", "isDemo": false, "lastProgressAt": 1}}]})",
         Case::invalidArchive},
        {"one id in both modes",
         R"({"schemaVersion": 1, "acknowledgements": [
            {"acknowledgedAt": 1, "occurrence": {"recordID": "r", "isDemo": false, "lastProgressAt": 1}},
            {"acknowledgedAt": 1, "occurrence": {"recordID": "r", "isDemo": true, "lastProgressAt": 1}}]})",
         std::nullopt},
        {"one id twice in one mode",
         R"({"schemaVersion": 1, "acknowledgements": [
            {"acknowledgedAt": 1, "occurrence": {"recordID": "r", "isDemo": true, "lastProgressAt": 1}},
            {"acknowledgedAt": 2, "occurrence": {"recordID": "r", "isDemo": true, "lastProgressAt": 2}}]})",
         Case::invalidArchive},
        {"a missing acknowledgement time",
         R"({"schemaVersion": 1, "acknowledgements": [
            {"occurrence": {"recordID": "r", "isDemo": true, "lastProgressAt": 1}}]})",
         Case::invalidArchive},
    };
    const ContinuityRecord record = dueRecord(u"due"_s);
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        place(each.content);
        ReminderInbox inbox = open();
        // Converting the optional keeps an empty one empty, so this line checks both the accepted
        // and the refused archives.
        EXPECT_EQ(inbox.storageError(), std::optional<ReminderInboxError>(each.result));
        if (!each.result)
            continue;
        EXPECT_EQ(inbox.dueRecords({record}, preferences, noon, utc), QList<ContinuityRecord>());
        EXPECT_EQ(failure([&] { acknowledge(inbox, record); }), ReminderInboxError(*each.result));
        // Byte for byte the same: a refused file is neither rewritten nor, as the next line
        // checks, moved aside.
        EXPECT_EQ(readFile(file()), each.content);
        EXPECT_FALSE(exists(file() + ".bak"));
    }
}

TEST_F(ReminderInboxTest, SomethingElseAtThePathIsInvalidAndNeverWaitedOn)
{
    for (const Intruder& intruder : intruders) {
        SCOPED_TRACE(intruder.name);
        // A new directory for each intruder, so the path is free when the next one is placed.
        TemporaryDirectory directory;
        const std::string valid = directory.file("valid.json");
        // Well-formed, so an intruder that leads to this file would load if the inbox followed it.
        writeFile(valid, archiveText(1));
        const std::string path = directory.file("reminder-acknowledgements.json");
        ASSERT_TRUE(intruder.place(path, valid));
        // Opening some things blocks, such as a FIFO that has no writer. The time limit turns such
        // a wait into a failure instead of a hanging test.
        EXPECT_TRUE(finishesWithin(10, [&] {
            return ReminderInbox(qpath(path)).storageError() == ReminderInboxError(Case::invalidArchive);
        }));
    }
}

TEST_F(ReminderInboxTest, AnOutsideChangeStopsTheInboxUntilReloaded)
{
    ReminderInbox inbox = open();
    const ContinuityRecord first = dueRecord(u"first"_s);
    const ContinuityRecord second = dueRecord(u"second"_s);
    // The file appears after the inbox saw none.
    place(archiveText(1));
    // The inbox remembers that there was no file, so finding one now is a change, and writing
    // would lose what it holds.
    EXPECT_EQ(failure([&] { acknowledge(inbox, first); }), ReminderInboxError(Case::changedOnDisk));
    EXPECT_EQ(inbox.storageError(), ReminderInboxError(Case::changedOnDisk));
    EXPECT_EQ(inbox.dueRecords({first, second}, preferences, noon, utc), QList<ContinuityRecord>());
    EXPECT_EQ(readFile(file()), archiveText(1));

    // Takes in the one entry placed from outside, so the next acknowledgement makes two.
    inbox.reload();
    EXPECT_EQ(inbox.storageError(), std::nullopt);
    EXPECT_TRUE(acknowledge(inbox, first));
    // Any change since the inbox read the file is one, even when every value it reads stays.
    const std::string written = readFile(file());
    const std::string compact = parseJson(written).dump();
    std::string newer = written;
    // Position 1 is just after the opening brace, so the text stays valid JSON with one more key.
    newer.insert(1, R"("addedLater": true, )");
    for (const std::string& same : {compact, newer}) {
        SCOPED_TRACE(same);
        // The order matters: the reader must see the known text first, and the change must come
        // after it has read.
        writeFile(file(), written);
        ReminderInbox reader = open();
        writeFile(file(), same);
        EXPECT_EQ(failure([&] { acknowledge(reader, second); }), ReminderInboxError(Case::changedOnDisk));
        EXPECT_EQ(readFile(file()), same);
    }
    // With the same bytes back, the first inbox accepts the file without a reload, although it was
    // rewritten several times meanwhile. So content is compared, not the time of change.
    writeFile(file(), written);
    EXPECT_TRUE(acknowledge(inbox, second));
    // r0 from the placed archive, then first and second.
    EXPECT_EQ(open().acknowledgements().size(), 3);
}

TEST_F(ReminderInboxTest, AWriteThatFailsIsThrownAndTheInboxStaysUsable)
{
    place(archiveText(1));
    // Root may write despite permission bits, so the chmod below would stop nothing; the directory
    // is handed over and the body runs without those rights.
    handToUnprivileged(m_directory.path());
    runUnprivileged([&] {
        ReminderInbox inbox = open();
        const ContinuityRecord record = dueRecord(u"due"_s);
        // Takes away writing in the folder, so no file can be created or renamed there, while the
        // archive can still be read.
        ASSERT_EQ(::chmod(m_directory.file("data/nested").c_str(), 0500), 0);
        EXPECT_EQ(failure([&] { acknowledge(inbox, record); }), ReminderInboxError(Case::storageUnavailable));
        EXPECT_EQ(inbox.storageError(), std::nullopt);
        // Memory must not run ahead of the disk: after the failed write the inbox holds the one
        // entry as before, and the record is still due.
        EXPECT_EQ(inbox.acknowledgements().size(), 1);
        EXPECT_EQ(idsOf(inbox.dueRecords({record}, preferences, noon, utc)), QStringList{u"due"_s});
        ASSERT_EQ(::chmod(m_directory.file("data/nested").c_str(), 0700), 0);
        EXPECT_TRUE(acknowledge(inbox, record));
    });
    EXPECT_EQ(open().acknowledgements().size(), 2);
}

TEST_F(ReminderInboxTest, TheOldestGiveWayWhenTheFileIsFull)
{
    const struct
    {
        const char* name;
        std::string content;
        // The exact number expected afterwards, or 0 where it is not checked because bytes set the
        // limit. There each entry takes 4152 bytes with its comma, so 505 of them leave under 400
        // bytes free, too few for one more.
        qsizetype kept;
    } cases[] = {
        {"10,000 entries", archiveText(10000), 10000},
        // Long ids fill the bytes long before the count.
        {"2 MiB of entries", archiveText(505, 4000), 0},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        place(each.content);
        ReminderInbox inbox = open();
        ASSERT_EQ(inbox.storageError(), std::nullopt);
        const qsizetype before = inbox.acknowledgements().size();
        // Long, but within the 4096 bytes allowed for an id, so the second archive has to make
        // room for it.
        const ContinuityRecord record = dueRecord(QString(4000, u'n'));
        EXPECT_TRUE(acknowledge(inbox, record));
        const ReminderInbox reread = open();
        EXPECT_EQ(reread.acknowledgements(), inbox.acknowledgements());
        EXPECT_LE(contentOf(file()).size(), 2097152);
        EXPECT_EQ(reread.acknowledgements().last().occurrence, ReminderOccurrence::of(record));
        // Entries leave from the front, where the oldest are, so r0 goes first.
        EXPECT_NE(reread.acknowledgements().first().occurrence.recordID, u"r0"_s);
        EXPECT_LE(reread.acknowledgements().size(), before);
        if (each.kept) {
            EXPECT_EQ(reread.acknowledgements().size(), each.kept);
        }
    }
}

TEST_F(ReminderInboxTest, ARecordTheFileCannotHoldIsRefusedWithoutStoppingTheInbox)
{
    ReminderInbox inbox = open();
    // One byte over the limit. Written out, it would make an archive that the inbox itself refuses
    // to load, so it has to be stopped beforehand.
    const ContinuityRecord overlong = dueRecord(QString(4097, u'x'));
    const ContinuityRecord other = dueRecord(u"other"_s);
    EXPECT_EQ(failure([&] { acknowledge(inbox, overlong); }), ReminderInboxError(Case::invalidArchive));
    // The fault lies in the record and not in the file, so other records can still be listed and
    // acknowledged.
    EXPECT_EQ(inbox.storageError(), std::nullopt);
    EXPECT_EQ(idsOf(inbox.dueRecords({other}, preferences, noon, utc)), QStringList{u"other"_s});
    EXPECT_TRUE(acknowledge(inbox, other));
    EXPECT_FALSE(exists(file() + ".tmp"));
}

} // namespace

} // namespace reminderInboxTest

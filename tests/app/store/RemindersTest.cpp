/*
 * Follows a reminder from the user's answer to the toast that reports the outcome. A policy test
 * covers how linked sessions move a record's progress time. The fixture tests put a scripted inbox
 * behind the store and look at what it was asked, and the last test uses the real inbox with its
 * file. Records are persisted before they are answered, because an answer names its record by id
 * and an unknown id is refused before the inbox is reached.
 */
#include "app/store/FerroluneStore.h"
#include "core/continuity/ReminderInbox.h"
#include "core/continuity/ReminderPolicy.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/SessionBuilders.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QFile>
#include <gtest/gtest.h>

namespace ferrolune::test::remindersTest {
namespace {

using namespace Qt::StringLiterals;

TEST(ReminderPolicy, ProgressMovesToTheNewestLinkedSessionOfTheSameMode)
{
    ContinuityRecord record;
    record.sourceSessionIDs = {u"a"_s, u"b"_s};
    record.lastProgressAt = 100;
    // Linked by id and newer than the record's progress, so the demo flag is all that rules it
    // out.
    AgentSession demoB = makeSession(u"b"_s, 400);
    demoB.isDemo = true;
    // Progress never moves back: a session at 50 leaves 100 in place. In the third case "c" at 900
    // is not linked, so "b" at 300 wins. In the last, the demo "b" at 400 is passed over and "a"
    // gives 200.
    const struct
    {
        QList<AgentSession> sessions;
        Instant progress;
    } cases[] = {
        {{}, 100},
        {{makeSession(u"a"_s, 50)}, 100},
        {{makeSession(u"a"_s, 200), makeSession(u"b"_s, 300), makeSession(u"c"_s, 900)}, 300},
        {{makeSession(u"a"_s, 200), demoB}, 200},
    };
    for (const auto& each : cases)
        EXPECT_EQ(ReminderPolicy::effectiveRecord(record, each.sessions).lastProgressAt, each.progress);
}

// The inbox answers as the test says and records what it was asked.
class ScriptedInbox final : public ReminderInboxInterface
{
public:
    struct Script
    {
        // While set, every answer throws this error and `changes` is not used.
        std::optional<ReminderInboxErrorCase> failure;
        bool changes = true;
        QList<ContinuityRecord> asked;
    };

    explicit ScriptedInbox(std::shared_ptr<Script> script) : m_script(std::move(script)) {}
    // The copy holds the same shared Script, so requests made to a clone still show up in the
    // test's `asked` list.
    std::unique_ptr<ReminderInboxInterface> clone() const override
    {
        return std::make_unique<ScriptedInbox>(*this);
    }
    std::optional<ReminderInboxError> storageError() const override { return std::nullopt; }
    QList<ContinuityRecord> dueRecords(const QList<ContinuityRecord>& records, const UserPreferences&,
                                       Instant, const QTimeZone&) const override
    {
        // Every record counts as due, whatever the preferences or time; the real due rules are
        // exercised only by the last test.
        return records;
    }
    bool isAcknowledged(const ContinuityRecord&) const override { return false; }
    bool acknowledge(const ContinuityRecord& record, const ReminderOccurrence&, const UserPreferences&,
                     Instant, const QTimeZone&) override
    {
        return answer(record);
    }
    bool restore(const ContinuityRecord& record, const ReminderOccurrence&) override
    {
        return answer(record);
    }
    void reload() override {}

private:
    bool answer(const ContinuityRecord& record)
    {
        // Recorded before the throw, so a request that fails is counted too.
        m_script->asked.append(record);
        if (m_script->failure)
            throw ReminderInboxError(*m_script->failure);
        return m_script->changes;
    }

    std::shared_ptr<Script> m_script;
};

class RemindersTest : public ::testing::Test
{
protected:
    void build(const std::optional<QByteArray>& workspace = std::nullopt)
    {
        if (workspace) {
            // The file is written before the store is built. It is local to this block, so its
            // destructor has flushed and closed it by the time fakes.build() runs.
            QFile file(QString::fromStdString(directory.path()) + u"/workspace.json"_s);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*workspace);
        }
        // The capture copies the shared pointer, so each inbox made here reports to the fixture's
        // script. The file path is ignored.
        fakes.services().reminderInbox = [script = script](const QString&) {
            return std::make_unique<ScriptedInbox>(script);
        };
        fakes.build();
        fakes.store().sessionSources()->setShowingDemoData(false);
    }

    ContinuityRecords& records() { return *fakes.store().continuityRecords(); }
    QString toast() { return fakes.store().toast().value_or(QString()); }

    std::shared_ptr<ScriptedInbox::Script> script = std::make_shared<ScriptedInbox::Script>();
    TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
};

TEST_F(RemindersTest, AcknowledgingShowsWhatTheInboxDid)
{
    build();
    ContinuityRecord record;
    record.id = u"r"_s;
    record.sourceSessionIDs = {u"s"_s};
    ASSERT_TRUE(records().persist({record}, records().preferences()));
    // The saved record was never given this 500; the inbox sees it only if the linked session is
    // applied before the request is passed on.
    fakes.store().sessionSources()->setSessions({makeSession(u"s"_s, 500)});
    const ReminderOccurrence seen{u"r"_s, false, 0, std::nullopt};

    records().acknowledgeReminder(u"r"_s, seen);
    EXPECT_EQ(toast(), u"已处理这次提醒，续接记录仍保留"_s);
    ASSERT_EQ(script->asked.size(), 1);
    EXPECT_EQ(script->asked.first().lastProgressAt, 500) << "the inbox judges the effective record";

    // From here the inbox throws, and the error's own message must reach the toast.
    script->failure = ReminderInboxErrorCase::notDue;
    records().restoreReminder(u"r"_s, seen);
    EXPECT_EQ(toast(), ReminderInboxError(ReminderInboxErrorCase::notDue).message());

    // No record has this id. The toast says occurrenceChanged although the script would still
    // throw notDue, and the count stays at 2, so the inbox was not asked.
    records().acknowledgeReminder(u"gone"_s, seen);
    EXPECT_EQ(toast(), ReminderInboxError(ReminderInboxErrorCase::occurrenceChanged).message());
    EXPECT_EQ(script->asked.size(), 2);
}

TEST_F(RemindersTest, UnreadableWorkspaceLeavesRemindersAlone)
{
    // Well-formed JSON, but an array is not accepted as a workspace, so the store reports a
    // storage error.
    build(QByteArray("[]"));
    ASSERT_TRUE(records().storageError());
    records().acknowledgeReminder(u"r"_s, ReminderOccurrence{u"r"_s, false, 0, std::nullopt});
    EXPECT_EQ(toast(), u"本地续接记录暂不可写，提醒处理状态未改动"_s);
    EXPECT_TRUE(script->asked.isEmpty());
}

// Over the real inbox file: the occurrence the user handled is known as handled and is due no more.
TEST(ReminderInboxOfTheStore, AnAcknowledgedReminderIsKnownAndNoLongerDue)
{
    TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
    fakes.services().reminderInbox = [](const QString& file) {
        return std::make_unique<ReminderInbox>(file);
    };
    fakes.build();
    fakes.store().sessionSources()->setShowingDemoData(false);
    ContinuityRecords& records = *fakes.store().continuityRecords();
    UserPreferences preferences = records.preferences();
    preferences.remindersEnabled = true;
    preferences.quietHoursEnabled = false;
    ContinuityRecord record;
    record.id = u"r"_s;
    // Last progress was an hour ago and the reminder a minute ago, so it is already past and later
    // than the progress.
    record.lastProgressAt = fakes.clock->now() - 3600;
    record.remindAt = fakes.clock->now() - 60;
    ASSERT_TRUE(records.persist({record}, preferences));

    const QList<ContinuityRecord> due = records.dueRecords();
    ASSERT_EQ(due.size(), 1);
    EXPECT_FALSE(records.reminderInbox().isAcknowledged(due.first()));
    // The occurrence is taken from the due record itself, so it matches what the inbox finds.
    records.acknowledgeReminder(u"r"_s, ReminderOccurrence::of(due.first()));
    EXPECT_EQ(fakes.store().toast(), u"已处理这次提醒，续接记录仍保留"_s);
    EXPECT_TRUE(records.reminderInbox().isAcknowledged(due.first()));
    EXPECT_TRUE(records.dueRecords().isEmpty());

    // Same id, but the reminder time moves from 60 to 30 seconds ago: the acknowledgement belongs
    // to one occurrence, not to the record as a whole.
    ContinuityRecord moved = due.first();
    moved.remindAt = fakes.clock->now() - 30;
    EXPECT_FALSE(records.reminderInbox().isAcknowledged(moved)) << "a new occurrence is not handled yet";
}

} // namespace
} // namespace ferrolune::test::remindersTest

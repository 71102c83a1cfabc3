/*
 * Checks the texts a record's details are shown with, in two ways. One test passes a hand-built
 * record and state straight to the static linkedEntries() and inspects the entries it returns. The
 * other attaches a ContinuityDetailsModel to the fake store, names a record and reads the model's
 * properties. The fake's next holds the state to be shown; once a model is attached, a change to
 * it is followed by publish() before the model is read again.
 */
#include "ContinuityFixture.h"
#include "app/continuity/ContinuityDetailsModel.h"

namespace ferrolune::test::continuityDetailsTest {
namespace {

using namespace Qt::StringLiterals;

const QString codexID = u"codex-live:0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_s;

// The provider comes from the id's prefix alone, so a codex id with a malformed thread part is
// still a Codex session.
AgentSession session(const QString& id, Instant updatedAt)
{
    AgentSession made;
    made.id = id;
    made.title = u"title "_s + id;
    made.provider = id.startsWith(u"codex") ? AgentProvider::codex : AgentProvider::claude;
    made.updatedAt = updatedAt;
    return made;
}

QStringList field(const QList<LinkedSessionEntry>& entries, QString LinkedSessionEntry::*member)
{
    QStringList values;
    for (const LinkedSessionEntry& entry : entries)
        values.append(entry.*member);
    return values;
}

TEST_F(ContinuityTest, LinkedEntriesFollowTheRecordsOrder)
{
    // The store lists b before a, so a result in store order would fail below. The last session's
    // instant is Unix second 0, which is shown as an unknown update time.
    store->next.sessions.sessions = {session(u"b"_s, 100), session(u"a"_s, 100),
                                     session(u"codex-live:nope"_s, 100), session(codexID, 100),
                                     session(u"old"_s, -unixEpochToReferenceSeconds)};
    // a has history facts too but no codex id, so they must not produce Codex lines.
    store->next.detail.facts[u"a"_s].historyReadAt = 50;
    store->next.detail.facts[u"a"_s].historyHasMore = true;
    // historyReadAt stays unset here, so the not-yet-read line and the more-history line appear
    // together.
    store->next.detail.facts[codexID].historyHasMore = true;
    store->next.window.codexConnectionStatus = u"<b>connected</b>"_s;
    ContinuityRecord record = makeRecord(u"r"_s);
    // missing has no session in the store; its entry keeps its place with the kind unavailable.
    record.sourceSessionIDs = {u"a"_s, u"missing"_s, u"b"_s, codexID, u"codex-live:nope"_s, u"old"_s};
    store->next.detail.visibleRecords = {record};
    // The store publishes history facts for the sessions a details pane watches.
    for (const QString& id : record.sourceSessionIDs)
        store->watched.insert(id, 1);

    const QList<LinkedSessionEntry> entries = ContinuityDetailsModel::linkedEntries(record, store->state());
    EXPECT_EQ(field(entries, &LinkedSessionEntry::id), record.sourceSessionIDs);
    EXPECT_EQ(field(entries, &LinkedSessionEntry::kind),
              (QStringList{u"session"_s, u"unavailable"_s, u"session"_s, u"session"_s, u"session"_s,
                           u"session"_s}));
    EXPECT_EQ(entries.at(1).title, u"关联对话暂不可用，记下的进度仍保留"_s);
    // Codex lines only for a session id whose thread id parses; the status stands verbatim.
    EXPECT_TRUE(entries.at(0).codexLines.isEmpty());
    EXPECT_TRUE(entries.at(4).codexLines.isEmpty());
    EXPECT_EQ(
        entries.at(3).codexLines,
        (QStringList{u"正文尚未读取"_s, u"已读取最近部分内容，更早的对话尚未载入"_s, u"<b>connected</b>"_s}));
    EXPECT_EQ(entries.at(5).updateLine, u"对话更新时间未知"_s);
    EXPECT_TRUE(entries.at(0).updateLine.startsWith(u"对话更新于 "_s));
}

TEST_F(ContinuityTest, DetailsPaneTexts)
{
    ContinuityRecord record = makeRecord(u"r"_s, ContinuityRecord::State::snoozed);
    // 7200 seconds are the 2 hours of the progress line.
    record.lastProgressAt = store->clock - 7200;
    store->next.detail.visibleRecords = {record};
    ContinuityDetailsModel details;
    details.setStore(store.get());
    details.setRecordID(u"r"_s);
    EXPECT_EQ(details.header().progressLine, u"上次进展 · 2 小时前"_s);
    EXPECT_EQ(details.header().stateTone, u"amber"_s);
    EXPECT_EQ(details.goal(), u"尚未记录目标"_s);
    EXPECT_EQ(details.linkedCount(), 0);
    EXPECT_TRUE(details.canEdit());
    // A storage error turns editing off although the record is still there.
    store->next.detail.storageError = u"x"_s;
    store->publish();
    EXPECT_FALSE(details.canEdit());
}

} // namespace
} // namespace ferrolune::test::continuityDetailsTest

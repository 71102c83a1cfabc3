/*
 * Checks the parts of the title projection that work on values in memory: the rules for path
 * names, digests and session keys, and the search for the newest committed metadata reference. The
 * first two tests hand values straight to the static functions. The third builds journal lines,
 * passes them with a key and a lower sequence bound, and compares the digest of the reference that
 * comes back. That result has three levels, which the rows keep apart: no value, a value without a
 * reference, and a value with one.
 */
#include "QwenJournalBuilder.h"
#include "core/sessions/jsonl/QwenManagedTitleProjection.h"

#include <gtest/gtest.h>

namespace ferrolune::qwenManagedCommitsTest {
using namespace Qt::StringLiterals;

namespace {

using Managed = QwenManagedTitleProjection;
using test::QwenJournalBuilder;

// Has to be a real UUID, since a key with "session-1" is refused below. The upper-case builder
// further down repeats the same digits.
const std::string sessionId = "0f8fad5b-d9cb-469f-a165-70867728950e";

TEST(QwenManagedNamesTest, RefusesNamesThatAreNoSinglePathComponent)
{
    struct Row
    {
        QString text;
        bool segment;
    };
    // The limit counts UTF-8 bytes: "é" takes two, so 256 of them fill the 512 and 257 make 514,
    // although both are far below 512 characters. Only "." and ".." are refused among the dots, as
    // "..." is an ordinary name. The separators of both path styles, a control character, an
    // invisible space and the empty name are refused too.
    for (const Row& row : {
             Row{QString(512, u'a'), true},
             Row{QString(513, u'a'), false},
             Row{QString(256, u'é'), true}, // 512 bytes
             Row{QString(257, u'é'), false},
             Row{u".."_s, false},
             Row{u"."_s, false},
             Row{u"..."_s, true},
             Row{u"a/b"_s, false},
             Row{u"a\\b"_s, false},
             Row{u"a\tb"_s, false},
             Row{u"a\u200Bb"_s, false},
             Row{QString(), false},
         })
        EXPECT_EQ(Managed::singleSegment(row.text), row.segment) << row.text.toStdString();

    const QString digest = QString::fromStdString(QwenJournalBuilder::digest("x"));
    EXPECT_TRUE(Managed::validDigest(digest));
    // The same value in upper case is refused, so a digest has one spelling and can be compared as
    // plain text. The next two lines try 63 and 65 digits around the required 64.
    EXPECT_FALSE(Managed::validDigest(digest.toUpper()));
    EXPECT_FALSE(Managed::validDigest(digest.left(63)));
    EXPECT_FALSE(Managed::validDigest(digest + u'0'));
}

TEST(QwenManagedNamesTest, AcceptsOnlyCompleteKeysOfOneSession)
{
    using Key = Managed::SessionKey;
    const QString id = QString::fromStdString(sessionId);
    const Key valid{u"local"_s, u"/work/app"_s, id};
    struct Row
    {
        Key key;
        bool valid;
    };
    // A key needs all three members, and an empty text counts as little as a missing one. The
    // workspace may hold slashes, unlike a path segment, but no line break. The session id must be
    // a UUID, in either letter case.
    for (const Row& row : {
             Row{valid, true},
             Row{Key{u"local"_s, u"/work/app"_s, id.toUpper()}, true},
             Row{Key{std::nullopt, u"/work/app"_s, id}, false},
             Row{Key{u""_s, u"/work/app"_s, id}, false},
             Row{Key{u"local"_s, QString(513, u'w'), id}, false},
             Row{Key{u"local"_s, u"a\nb"_s, id}, false},
             Row{Key{u"local"_s, u"/work/app"_s, u"session-1"_s}, false},
             Row{Key{u"local"_s, u"/work/app"_s, std::nullopt}, false},
         })
        EXPECT_EQ(Managed::validKey(row.key), row.valid)
            << row.key.workspaceId.value_or(u"-"_s).toStdString();

    EXPECT_TRUE(Managed::sameKey(valid, Key{u"local"_s, u"/work/app"_s, id.toUpper()}));
    EXPECT_FALSE(Managed::sameKey(valid, Key{u"other"_s, u"/work/app"_s, id}));
    EXPECT_FALSE(Managed::sameKey(valid, Key{u"local"_s, std::nullopt, id}));
    EXPECT_FALSE(Managed::sameKey(valid, Key{u"local"_s, u"/work/app"_s, u"not a uuid"_s}));
    // Equal texts are not enough: both keys hold "x", which is no UUID, and so do not count as the
    // same session.
    EXPECT_FALSE(
        Managed::sameKey(Key{u"local"_s, u"/work/app"_s, u"x"_s}, Key{u"local"_s, u"/work/app"_s, u"x"_s}));
}

TEST(QwenManagedCommitsTest, FindsTheReferenceOfTheNewestCompleteCommit)
{
    // The root need not exist, because this test calls only methods that build lines and
    // references without writing.
    const QwenJournalBuilder journal("/nowhere", sessionId);
    const QwenJournalBuilder upper("/nowhere", "0F8FAD5B-D9CB-469F-A165-70867728950E");
    const Json firstRef = QwenJournalBuilder::reference("managed-session_metadata", "first");
    const Json secondRef = QwenJournalBuilder::reference("managed-session_metadata", "second");
    // Carries no managedSession body at all; the subtype alone has to make it count as a commit
    // that can't be read.
    const std::string unknownCommit =
        Json{{"type", "system"}, {"subtype", "managed_session_commit_v2"}, {"sessionId", sessionId}}.dump();
    Json committedTwice = Json::parse(journal.commit(1, 1));
    // A commit's body has no "v" of its own, unlike an event's, so this adds a member that does
    // not belong there.
    committedTwice["managedSession"]["v"] = 1;
    // The line still names the right session outside; only the tenant inside its key differs.
    Json foreignEvent = Json::parse(journal.otherEvent(2));
    foreignEvent["managedSession"]["sessionKey"]["tenantId"] = "other";

    // `nothing` is expected where the lines hold no commit at all, `withoutRef` where there is a
    // commit but no reference can be taken from it. A caller can thus tell an absent commit from a
    // doubtful one.
    enum class Found
    {
        nothing,
        withoutRef,
        first,
        second
    };
    struct Row
    {
        const char* name;
        QList<QByteArray> lines;
        qint64 after;
        Found found;
    };
    // A commit vouches for the event lines directly before it: commit(5, 7) needs 5, 6 and 7
    // there, so leaving out 7, or putting a conversation line between them, loses the reference.
    // If the newest commit is sound but its block has no metadata, the search goes on to the older
    // block; if it is unsound, older commits are not used instead. The bound is exclusive: a block
    // starting at 5 is refused with bound 5 and taken with bound 4.
    for (const Row& row : {
             Row{"no lines", {}, 0, Found::nothing},
             Row{"conversation only",
                 QwenJournalBuilder::rows({journal.header(), journal.conversation("hi")}), 0, Found::nothing},
             Row{"events after the commit are not committed",
                 QwenJournalBuilder::rows({journal.metadataEvent(5, firstRef), journal.commit(5, 5),
                                           journal.metadataEvent(6, secondRef), journal.conversation("hi")}),
                 0, Found::first},
             Row{"a block of three",
                 QwenJournalBuilder::rows({journal.otherEvent(5), journal.metadataEvent(6, firstRef),
                                           journal.otherEvent(7), journal.commit(5, 7)}),
                 0, Found::first},
             Row{"a gap in the block",
                 QwenJournalBuilder::rows(
                     {journal.metadataEvent(5, firstRef), journal.otherEvent(6), journal.commit(5, 7)}),
                 0, Found::withoutRef},
             Row{"the newest metadata event of a block wins",
                 QwenJournalBuilder::rows({journal.metadataEvent(5, firstRef),
                                           journal.metadataEvent(6, secondRef), journal.commit(5, 6)}),
                 0, Found::second},
             Row{"an older block carries the metadata",
                 QwenJournalBuilder::rows({journal.metadataEvent(1, firstRef), journal.commit(1, 1),
                                           journal.otherEvent(2), journal.commit(2, 2)}),
                 0, Found::first},
             Row{"eventCount 257",
                 QwenJournalBuilder::rows({journal.metadataEvent(1, firstRef), journal.commit(1, 257, 257)}),
                 0, Found::withoutRef},
             Row{"eventCount disagrees with the sequences",
                 QwenJournalBuilder::rows({journal.metadataEvent(6, firstRef),
                                           journal.metadataEvent(7, firstRef), journal.commit(5, 7, 2)}),
                 0, Found::withoutRef},
             Row{"an unknown commit version hides older commits",
                 QwenJournalBuilder::rows(
                     {journal.metadataEvent(1, firstRef), journal.commit(1, 1), unknownCommit}),
                 0, Found::withoutRef},
             Row{"a commit that does not start after the bound",
                 QwenJournalBuilder::rows({journal.metadataEvent(5, firstRef), journal.commit(5, 5)}), 5,
                 Found::withoutRef},
             Row{"a commit that starts after the bound",
                 QwenJournalBuilder::rows({journal.metadataEvent(5, firstRef), journal.commit(5, 5)}), 4,
                 Found::first},
             Row{"the block starts before the lines given",
                 QwenJournalBuilder::rows({journal.metadataEvent(6, firstRef), journal.commit(5, 6)}), 0,
                 Found::withoutRef},
             Row{"a session id in upper case",
                 QwenJournalBuilder::rows({upper.metadataEvent(1, firstRef), upper.commit(1, 1)}), 0,
                 Found::first},
             Row{"a metadata event of another version",
                 QwenJournalBuilder::rows({journal.metadataEvent(1, secondRef, 2), journal.commit(1, 1)}), 0,
                 Found::withoutRef},
             Row{"a foreign line inside a block",
                 QwenJournalBuilder::rows({journal.metadataEvent(1, firstRef), journal.conversation("hi"),
                                           journal.otherEvent(2), journal.commit(1, 2)}),
                 0, Found::withoutRef},
             Row{"a commit body with a version",
                 QwenJournalBuilder::rows({journal.metadataEvent(1, firstRef), committedTwice.dump()}), 0,
                 Found::withoutRef},
             Row{"an event of another key",
                 QwenJournalBuilder::rows(
                     {journal.metadataEvent(1, firstRef), foreignEvent.dump(), journal.commit(1, 2)}),
                 0, Found::withoutRef},
         }) {
        SCOPED_TRACE(row.name);
        // The key is the lower-case builder's in each row, so the row with upper-case lines passes
        // only if session ids are compared without regard to case.
        const auto found = Managed::newestCommittedReference(
            row.lines,
            Managed::decodeLine<Managed::SessionKey>(QByteArray::fromStdString(journal.key().dump())).value(),
            row.after);
        switch (row.found) {
        case Found::nothing:
            EXPECT_FALSE(found);
            break;
        case Found::withoutRef:
            ASSERT_TRUE(found);
            EXPECT_FALSE(found->ref);
            break;
        case Found::first:
        case Found::second:
            // Asserted rather than expected, because the next statement dereferences both levels.
            // A failure here ends the test, and later rows do not run.
            ASSERT_TRUE(found && found->ref);
            // A reference without a digest turns into an empty text and so shows up as a mismatch.
            EXPECT_EQ(found->ref->digest.value_or(QString()).toStdString(),
                      (row.found == Found::first ? firstRef : secondRef)["digest"].get<std::string>());
        }
    }
}

} // namespace
} // namespace ferrolune::qwenManagedCommitsTest

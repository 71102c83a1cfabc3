/*
 * Checks which stored resources may be read back and which snapshot base lines yield a manifest.
 * The first fixture stores content through the builder, and its tests alter the reference or the
 * file before reading. The second builds on it: it places a base line between a header and an
 * event and asks for the manifest the line points to. Most cases take a valid object and change
 * one property, so that a refusal can be traced to that property. References and keys reach the
 * projection through its own line decoder, as text and not as ready-made values.
 */
#include "../SessionsTestSupport.h"
#include "QwenJournalBuilder.h"
#include "core/sessions/jsonl/QwenManagedTitleProjection.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace ferrolune::qwenManagedResourcesTest {
using namespace Qt::StringLiterals;

namespace {

using Managed = QwenManagedTitleProjection;
using test::qs;
using test::QwenJournalBuilder;

const std::string sessionId = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string metadataKind = "managed-session_metadata";

Managed::ResourceRef refOf(const Json& value)
{
    // value() throws if decoding fails, so the altered references below have to decode. Their
    // refusal then comes from readResource(), even for the one without a digest.
    return Managed::decodeLine<Managed::ResourceRef>(QByteArray::fromStdString(value.dump())).value();
}

Managed::SessionKey keyOf(const QwenJournalBuilder& journal)
{
    return Managed::decodeLine<Managed::SessionKey>(QByteArray::fromStdString(journal.key().dump())).value();
}

class QwenManagedResourcesTest : public ::testing::Test
{
protected:
    std::optional<QByteArray> read(const Json& ref) const
    {
        // Kind and session are fixed here, so a reference naming another kind contradicts what was
        // asked for.
        return Managed::readResource(refOf(ref), qs(metadataKind), qs(sessionId), qs(m_root.path()));
    }

    // Must stay declared before the journal, whose initialiser takes this directory's path.
    test::TemporaryDirectory m_root;
    QwenJournalBuilder m_journal{m_root.path(), sessionId, "managed-session/2"};
};

TEST_F(QwenManagedResourcesTest, ReturnsOnlyResourcesOfTheDeclaredLengthAndDigest)
{
    const std::string content = R"({"title":"Ship it"})";
    const Json stored = m_journal.resource(metadataKind, content);
    // The unchanged reference has to work first; otherwise the refusals below would prove nothing.
    ASSERT_EQ(read(stored), QByteArray::fromStdString(content));

    struct Row
    {
        const char* name;
        std::function<void(Json&)> change;
    };
    // The content is 19 bytes long, so the first two rows declare 18 and 20. Both are refused: the
    // declared length must be exact, not just an upper limit.
    for (const Row& row : {
             Row{"one byte longer than declared", [&](Json& ref) { ref["byteLength"] = content.size() - 1; }},
             Row{"one byte shorter than declared",
                 [&](Json& ref) { ref["byteLength"] = content.size() + 1; }},
             Row{"an upper-case digest of the right value",
                 [](Json& ref) {
                     // The resource id keeps its lower-case spelling, so the file is still found
                     // and only the spelling of the digest is wrong.
                     ref["digest"] = qs(ref["digest"].get<std::string>()).toUpper().toStdString();
                 }},
             Row{"another content's digest",
                 [](Json& ref) { ref["digest"] = QwenJournalBuilder::digest("other"); }},
             Row{"schema version 2", [](Json& ref) { ref["schemaVersion"] = 2; }},
             Row{"byte length 0", [](Json& ref) { ref["byteLength"] = 0; }},
             Row{"byte length 65537", [](Json& ref) { ref["byteLength"] = 65537; }},
             Row{"another kind", [](Json& ref) { ref["kind"] = "managed-local-journal-snapshot"; }},
             Row{"a resource id leaving its directory", [](Json& ref) { ref["resourceId"] = "../x"; }},
             Row{"no digest", [](Json& ref) { ref.erase("digest"); }},
         }) {
        // A fresh copy for each row, so that changes do not add up.
        Json ref = stored;
        row.change(ref);
        EXPECT_FALSE(read(ref)) << row.name;
    }
}

TEST_F(QwenManagedResourcesTest, RefusesLinkedAndOversizedResources)
{
    const std::string content = R"({"title":"Ship it"})";
    // The id is a plain word here, and reading still works: for a stored title the id need not be
    // the digest, unlike for pages and manifests below.
    const Json stored = m_journal.resource(metadataKind, content, "stored");
    Json linked = stored;
    // Length and digest stay those of the target, which leaves the link as the only difference.
    linked["resourceId"] = "linked";
    std::filesystem::create_symlink(m_journal.resourcePath(stored), m_journal.resourcePath(linked));
    EXPECT_TRUE(read(stored));
    EXPECT_FALSE(read(linked));

    // A file larger than any resource is never read, whatever its reference says.
    const std::string large(65537, 'x');
    Json oversized = m_journal.resource(metadataKind, large);
    // As built, the reference declares 65537, a length already refused above. Lowering it by one
    // leaves the size of the file itself to be caught.
    oversized["byteLength"] = 65536;
    EXPECT_FALSE(read(oversized));
}

class QwenSnapshotManifestTest : public QwenManagedResourcesTest
{
protected:
    std::optional<Managed::SnapshotManifest> manifestOf(const std::string& base) const
    {
        // The header must come first, because rows.first() is handed over as the header line.
        // Event 9 follows on from the default committed sequence of 8.
        const QList<QByteArray> rows =
            QwenJournalBuilder::rows({m_journal.header(), base, m_journal.otherEvent(9)});
        return Managed::snapshotManifest(rows, rows.first(), keyOf(m_journal), qs(m_root.path()));
    }

    Json manifest(std::int64_t committedSequence = 8) const
    {
        // Writes the title resource as well, so the title reference in a fresh manifest points to
        // a real file.
        return m_journal.manifest(committedSequence, m_journal.titleResource("From the snapshot"));
    }
};

TEST_F(QwenSnapshotManifestTest, ChecksTheManifestAndItsReferences)
{
    const auto valid = manifestOf(m_journal.snapshotBase(manifest()));
    ASSERT_TRUE(valid);
    EXPECT_EQ(valid->committedSequence, 8);
    ASSERT_TRUE(valid->titleRef);

    struct Row
    {
        const char* name;
        std::function<void(Json&)> change;
        bool accepted;
    };
    // The manifest has exactly eleven members, and one more or one fewer is refused. A title
    // reference may be null, but its member has to be there. Both numeric limits are inclusive:
    // 9007199254740990 and 67108864 pass, and the next integer fails.
    for (const Row& row : {
             Row{"a twelfth key", [](Json& m) { m["extra"] = 1; }, false},
             Row{"one key missing", [](Json& m) { m.erase("sourceRef"); }, false},
             Row{"no title reference", [](Json& m) { m["titleRef"] = nullptr; }, true},
             Row{"the largest committed sequence", [](Json& m) { m["committedSequence"] = 9007199254740990; },
                 true},
             Row{"a committed sequence past it", [](Json& m) { m["committedSequence"] = 9007199254740991; },
                 false},
             Row{"committed sequence 0", [](Json& m) { m["committedSequence"] = 0; }, false},
             Row{"a page named apart from its digest",
                 [](Json& m) { m["pages"][0]["resourceId"] = "page-1"; }, false},
             Row{"no pages", [](Json& m) { m["pages"] = Json::array(); }, false},
             Row{"a title reference of the snapshot kind",
                 [](Json& m) { m["titleRef"]["kind"] = "managed-local-journal-snapshot"; }, false},
             Row{"another session's key",
                 [](Json& m) { m["sessionKey"]["sessionId"] = "7c9e6679-7425-40de-944b-e07fc1f90ae7"; },
                 false},
             Row{"an upper-case last commit digest",
                 [](Json& m) { m["lastCommitDigest"] = std::string(64, 'A'); }, false},
             Row{"a large other resource",
                 [](Json& m) {
                     // Neither the one-byte content nor a file of the declared size is stored, so
                     // accepting this row shows that other resources are judged by their reference
                     // alone. Their schema version may also differ from 1.
                     Json ref = QwenJournalBuilder::reference("managed-attachment", "x");
                     ref["schemaVersion"] = 7;
                     ref["byteLength"] = 67108864;
                     m["resources"].push_back(ref);
                 },
                 true},
             Row{"an other resource past its bound",
                 [](Json& m) {
                     Json ref = QwenJournalBuilder::reference("managed-attachment", "x");
                     ref["byteLength"] = 67108865;
                     m["resources"].push_back(ref);
                 },
                 false},
         }) {
        Json changed = manifest();
        row.change(changed);
        // snapshotBase() stores the changed manifest under its new digest, so the reference to it
        // holds and the verdict rests on the manifest's content.
        EXPECT_EQ(manifestOf(m_journal.snapshotBase(changed)).has_value(), row.accepted) << row.name;
    }
}

TEST_F(QwenSnapshotManifestTest, ChecksTheShapeOfTheSnapshotBaseLine)
{
    // The manifest is stored once here. The rows change only the line, so the file it points to
    // stays valid.
    const Json base = Json::parse(m_journal.snapshotBase(manifest()));
    struct Row
    {
        const char* name;
        std::function<void(Json&)> change;
        bool accepted;
    };
    // parentUuid may be null or a text but not absent. The line's own sessionId must match in its
    // exact letter case, stricter than the comparison of ids inside keys.
    for (const Row& row : {
             Row{"as written", [](Json&) {}, true},
             Row{"a parent uuid of text", [](Json& b) { b["parentUuid"] = "base-0"; }, true},
             Row{"no parent uuid", [](Json& b) { b.erase("parentUuid"); }, false},
             Row{"an empty uuid", [](Json& b) { b["uuid"] = ""; }, false},
             Row{"a fourth snapshot key", [](Json& b) { b["managedSessionSnapshot"]["extra"] = 1; }, false},
             Row{"a manifest named apart from its digest",
                 [](Json& b) { b["managedSessionSnapshot"]["manifest"]["resourceId"] = "manifest"; }, false},
             Row{"the session id in upper case",
                 [](Json& b) { b["sessionId"] = qs(sessionId).toUpper().toStdString(); }, false},
             Row{"another snapshot format",
                 [](Json& b) {
                     b["managedSessionSnapshot"]["format"] = "qwen-managed-local-journal-snapshot/2";
                 },
                 false},
         }) {
        Json changed = base;
        row.change(changed);
        EXPECT_EQ(manifestOf(changed.dump()).has_value(), row.accepted) << row.name;
    }

    // A second snapshot base anywhere in the head makes the first one doubtful.
    const QList<QByteArray> rows =
        QwenJournalBuilder::rows({m_journal.header(), base.dump(), m_journal.otherEvent(9), base.dump()});
    // The second base is a copy of the valid first one, so the repetition alone causes the
    // refusal.
    EXPECT_FALSE(Managed::snapshotManifest(rows, rows.first(), keyOf(m_journal), qs(m_root.path())));
}

} // namespace
} // namespace ferrolune::qwenManagedResourcesTest

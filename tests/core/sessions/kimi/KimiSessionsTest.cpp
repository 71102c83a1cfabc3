/*
 * Checks the listing of all Kimi sessions under a temporary home, through the public directory
 * reader. The listing brings together session folders on disk, the session index, which can also
 * mark sessions as deleted, and the work directories named in kimi.json. The tests separate
 * problems that are only counted as skipped from those that fail the whole read. They also cover
 * what happens when the session limit or the byte budget cuts the list short.
 */
#include "../SessionsTestSupport.h"
#include "core/sessions/LocalSessionDirectoryReader.h"
#include "core/sessions/common/LocalDirectoryFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace ferrolune::kimiSessionsTest {
using namespace Qt::StringLiterals;

namespace {

using Case = LocalDirectoryError::Case;
using test::failureOf;
using test::qs;
using Reader = LocalSessionDirectoryReader;

using test::now;
using test::nowUnix;
const std::string bucket = "wd_x_0123456789ab";
const std::string appBucket = "38c7aaf554e947abb7ce2a56236a5c2e"; // MD5 of "/Users/dev/app"
const std::string uuid = "3f2a9c1e-77b0-4b8e-9d35-0c3a51e2f4aa";

class KimiSessionsTest : public ::testing::Test
{
protected:
    // A new reader is made for each call, so a test can change the files and read again.
    LocalDirectorySnapshot read(int limit = 200) const
    {
        return Reader(qs(m_home.path()), {}, limit).read(AgentProvider::kimiCode, now);
    }

    std::string sessions(const std::string& relative = {}) const
    {
        return m_home.file(".kimi/sessions" + (relative.empty() ? "" : "/" + relative));
    }

    // A current-layout session updated `age` seconds before now.
    void current(const std::string& bucketName, const std::string& name, double age = 60,
                 const std::string& state = {}) const
    {
        // When a state is passed it is written as it stands and the age has no effect.
        const std::string directory = sessions(bucketName + "/" + name);
        std::filesystem::create_directories(directory);
        const auto updated = static_cast<long long>((nowUnix - age) * 1000);
        test::writeFile(directory + "/state.json",
                        state.empty() ? R"({"cwd":"/w/app","updatedAt":)" + std::to_string(updated) + "}"
                                      : state);
    }

    // This replaces the whole index, so one call must hold all the lines a test needs.
    void index(const std::string& lines) const
    {
        test::writeFile(m_home.file(".kimi/session_index.jsonl"), lines);
    }

    // The name goes into the JSON unescaped, which lets a test pass an escape sequence as part of
    // the id.
    std::string indexLine(const std::string& name, const std::string& sessionDir, bool deleted = false) const
    {
        return R"({"sessionId":")" + name + R"(","sessionDir":")" + sessionDir + R"(","workDir":"/w")" +
               (deleted ? R"(,"deleted":true)" : "") + "}\n";
    }

    test::TemporaryDirectory m_home;
};

TEST_F(KimiSessionsTest, NeedsARealSessionsDirectory)
{
    // A missing sessions folder and one reached through a link are different failures, and neither
    // gives an empty list.
    EXPECT_EQ(failureOf([&] { read(); }), Case::missingData);
    std::filesystem::create_directories(m_home.file("elsewhere"));
    std::filesystem::create_directories(m_home.file(".kimi"));
    std::filesystem::create_directory_symlink(m_home.file("elsewhere"), sessions());
    EXPECT_EQ(failureOf([&] { read(); }), Case::unsafePath);
}

TEST_F(KimiSessionsTest, IndexedSessionsMustLieTwoLevelsBelowSessions)
{
    current(bucket, "a");
    // In order: outside the sessions folder, three levels deep, a last part that is not the id, a
    // route through ".." to the real session, and outside again. The fourth shows that a path is
    // refused for how it is written, even where it leads to a valid folder.
    for (const std::string& sessionDir : {sessions("../elsewhere/a"), sessions("b/a/c"), sessions("b/x"),
                                          sessions("b/../" + bucket + "/a"), m_home.file("a")}) {
        index(indexLine("a", sessionDir));
        EXPECT_EQ(failureOf([&] { read(); }), Case::unsafePath) << sessionDir;
    }

    current(bucket, "b");
    // A relative path is milder: its line is counted as skipped and the read goes on. Session b is
    // still listed, because its folder is found on disk without the index.
    index(indexLine("a", sessions(bucket + "/a")) + indexLine("b", "relative/" + bucket + "/b"));
    const LocalDirectorySnapshot snapshot = read();
    EXPECT_EQ(snapshot.sessions.size(), 2);
    EXPECT_EQ(snapshot.skippedFiles, 1);
}

TEST_F(KimiSessionsTest, TheLastIndexLineForASessionDecides)
{
    current(bucket, "a");
    const std::string live = indexLine("a", sessions(bucket + "/a"));
    const std::string deleted = indexLine("a", sessions(bucket + "/a"), true);

    // The folder stays on disk throughout, so the deletion line alone hides the session. A deleted
    // session is not counted as skipped. In the opposite order the later live line brings it back.
    index(live + deleted);
    const LocalDirectorySnapshot gone = read();
    EXPECT_TRUE(gone.sessions.isEmpty());
    EXPECT_EQ(gone.skippedFiles, 0);

    index(deleted + live);
    ASSERT_EQ(read().sessions.size(), 1);
    EXPECT_EQ(read().sessions.first().id,
              LocalDirectoryFiles::identifier(AgentProvider::kimiCode, qs(sessions(bucket + "/a"))));
}

TEST_F(KimiSessionsTest, ADeletionOfAMarkedIdDeletesNoOtherSession)
{
    // A leading byte-order mark is part of the stored id, which then names no session folder.
    current(bucket, "a");
    index(indexLine("a", sessions(bucket + "/a")) + indexLine(R"(\uFEFFa)", sessions(bucket + "/a"), true));
    const LocalDirectorySnapshot snapshot = read();
    ASSERT_EQ(snapshot.sessions.size(), 1);
    EXPECT_EQ(snapshot.sessions.first().id,
              LocalDirectoryFiles::identifier(AgentProvider::kimiCode, qs(sessions(bucket + "/a"))));
}

TEST_F(KimiSessionsTest, IndexLinesOfAnotherKindAndAHalfWrittenLine)
{
    current(bucket, "a");
    index(R"({"kind":"header"})"
          "\n");
    EXPECT_EQ(failureOf([&] { read(); }), Case::unsupportedFormat);

    // The last line has no newline yet, so it is left out without being counted as skipped.
    index(indexLine("a", sessions(bucket + "/a")) + R"({"sessionId":"b","sessionD)");
    const LocalDirectorySnapshot snapshot = read();
    EXPECT_EQ(snapshot.sessions.size(), 1);
    EXPECT_EQ(snapshot.skippedFiles, 0);
    // An index whose one line is still being written refuses nothing: it is read once whole.
    index(R"({"sessionId":"b","sessionD)");
    EXPECT_EQ(test::outcomeOf([&] { return read(); }), "sessions=1 skipped=0 empty=0");

    // The lines agree and name one real session, so the size of the index is refused here, not its
    // content.
    std::string many;
    for (int line = 0; line < 5001; ++line)
        many += indexLine("a", sessions(bucket + "/a")) + "\n";
    index(many);
    EXPECT_EQ(failureOf([&] { read(); }), Case::unsupportedFormat);
}

TEST_F(KimiSessionsTest, WorkDirectoriesAreLookedUpByTheirDigest)
{
    // The folder has no state file, so the title must come from the work directory and the date
    // from wire.jsonl.
    std::filesystem::create_directories(sessions(appBucket + "/" + uuid));
    test::writeFile(sessions(appBucket + "/" + uuid + "/wire.jsonl"), "{}\n");
    test::setModified(sessions(appBucket + "/" + uuid + "/wire.jsonl"), nowUnix - 10);
    std::filesystem::create_directories(sessions(appBucket + "/notes"));
    std::filesystem::create_directories(sessions(std::string(32, '0')));
    // The index names the same directory; the work-directory stage builds it, once.
    index(indexLine(uuid, sessions(appBucket + "/" + uuid)));
    // The first two entries are the same local directory and must give one session, not two. The
    // ssh entry is passed over without adding to the skipped count, unlike the relative path.
    test::writeFile(m_home.file(".kimi/kimi.json"), R"({"work_dirs":[
        {"path":"/Users/dev/app"}, {"path":"/Users/dev/app","kaos":"local"},
        {"path":"/remote/app","kaos":"ssh"}, {"path":"relative/app"}]})");

    const LocalDirectorySnapshot snapshot = read();
    ASSERT_EQ(snapshot.sessions.size(), 1);
    EXPECT_EQ(snapshot.sessions.first().title, u"app · 3f2a9c1e"_s);
    EXPECT_DOUBLE_EQ(unixFromInstant(snapshot.sessions.first().updatedAt), nowUnix - 10);
    // The relative path, the notes folder and the unlisted digest bucket.
    EXPECT_EQ(snapshot.skippedFiles, 3);

    // A broken kimi.json fails the read even though the index still names the session. A missing
    // list is an unsupported format, while an entry without a path is invalid metadata.
    for (const auto& [json, failure] :
         {std::pair<std::string, Case>{"{}", Case::unsupportedFormat},
          {R"({"work_dirs":[{"kaos":"local"}]})", Case::invalidSessionMetadata}}) {
        test::writeFile(m_home.file(".kimi/kimi.json"), json);
        EXPECT_EQ(failureOf([&] { read(); }), failure) << json;
    }
}

TEST_F(KimiSessionsTest, BuildsAtMostFiveHundredSessions)
{
    // The sessions alternate between two buckets and get newer as the number rises, from 1,000
    // seconds old down to 401. The sorted result therefore has to mix both buckets.
    for (int session = 0; session < 600; ++session)
        current(session % 2 ? "wd_a_000000000001" : "wd_b_000000000002", "s" + std::to_string(session),
                1000 - session);
    const LocalDirectorySnapshot snapshot = read(500);
    EXPECT_EQ(snapshot.sessions.size(), 500);
    EXPECT_TRUE(snapshot.limited);
    // The comparison is reversed, so this holds when no session is newer than the one before it.
    EXPECT_TRUE(std::is_sorted(snapshot.sessions.begin(), snapshot.sessions.end(),
                               [](const AgentSession& left, const AgentSession& right) {
                                   return left.updatedAt > right.updatedAt;
                               }));
}

TEST_F(KimiSessionsTest, DeletionsWithMoreSessionsThanTheLimitStillGiveAList)
{
    // The ages are 100, 99 and 98 seconds, so s2 is the newest and must come first when only two
    // fit.
    for (int session = 0; session < 3; ++session)
        current(bucket, "s" + std::to_string(session), 100 - session);
    const LocalDirectorySnapshot plain = read(2);
    EXPECT_TRUE(plain.limited);
    EXPECT_TRUE(plain.retainMissingCachedSessionsOnPartialRead);

    // The deleted session has no folder, so the list itself does not change. What changes is the
    // flag: a cut list combined with a deletion no longer asks for missing cached sessions to be
    // kept. With a limit of 3 nothing is cut and the flag is true again.
    index(indexLine("gone", sessions(bucket + "/gone"), true));
    const LocalDirectorySnapshot afterDeletion = read(2);
    ASSERT_EQ(afterDeletion.sessions.size(), 2);
    EXPECT_EQ(afterDeletion.sessions.first().id,
              LocalDirectoryFiles::identifier(AgentProvider::kimiCode, qs(sessions(bucket + "/s2"))));
    EXPECT_TRUE(afterDeletion.limited);
    EXPECT_FALSE(afterDeletion.retainMissingCachedSessionsOnPartialRead);
    EXPECT_TRUE(read(3).retainMissingCachedSessionsOnPartialRead);

    // A skipped session after deletions still fails the read.
    current(bucket, "broken", 10, "[");
    EXPECT_EQ(failureOf([&] { read(); }), Case::invalidSessionMetadata);
    // Without the index there is no deletion, and the same broken file is merely skipped.
    std::filesystem::remove(m_home.file(".kimi/session_index.jsonl"));
    EXPECT_EQ(read().skippedFiles, 1);
}

TEST_F(KimiSessionsTest, AnExhaustedBudgetCutsTheListInsteadOfFailing)
{
    // 32 state files of 262,000 bytes fit in 8 MiB; the 33rd does not.
    for (int session = 0; session < 33; ++session) {
        const auto updated = static_cast<long long>((nowUnix - 100 + session) * 1000);
        std::string state = R"({"cwd":"/w/app","updatedAt":)" + std::to_string(updated) + "}";
        // Trailing spaces are valid in JSON, so the padding changes only the size. 32 files take
        // 8,384,000 of 8,388,608 bytes, and the 4,608 left cannot hold another.
        state.resize(262'000, ' ');
        current(bucket, "s" + std::to_string(100 + session), 0, state);
    }
    const LocalDirectorySnapshot snapshot = read();
    EXPECT_EQ(snapshot.sessions.size(), 32);
    EXPECT_TRUE(snapshot.limited);
    // The session that did not fit shows as a cut list, not as a skipped file.
    EXPECT_EQ(snapshot.skippedFiles, 0);
}

TEST_F(KimiSessionsTest, AnUnreadableSessionEndsTheRead)
{
    current(bucket, "readable");
    current(bucket, "secret");
    // A superuser can read a file whatever its mode, so the read must run without those rights for
    // the chmod to matter. Unlike a broken record, a denied file is not skipped, even with a
    // readable session beside it.
    test::handToUnprivileged(m_home.path());
    ASSERT_EQ(::chmod(sessions(bucket + "/secret/state.json").c_str(), 0), 0);
    test::runUnprivileged([&] { EXPECT_EQ(failureOf([&] { read(); }), Case::accessDenied); });
}

} // namespace
} // namespace ferrolune::kimiSessionsTest

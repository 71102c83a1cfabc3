/*
 * Checks what CodexStoreSignature::current records about a Codex home directory and how two such
 * records steer the background refresh. The signature tests put real files, a link, directories
 * and timestamps in a temporary home, change one thing at a time and compare the results. The
 * policy test touches no file: it passes invented signatures and clock values to
 * CodexRefreshPolicy::shouldRefreshInBackground, so that each rule can be tried on both sides of
 * its boundary.
 */
#include "core/codex/appserver/CodexStoreSignature.h"

#include "core/codex/appserver/CodexRefreshPolicy.h"
#include "testsupport/TemporaryDirectory.h"

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace codexStoreSignatureTest {

using namespace ferrolune;
using test::TemporaryDirectory;
using test::writeFile;

namespace {

QString qpath(const TemporaryDirectory& home)
{
    return QString::fromStdString(home.path());
}

// Sets access and modification time alike. A failed ASSERT leaves only this helper, so the calling
// test would still run on with the wrong time.
void setModificationTime(const std::string& path, time_t seconds, long nanoseconds)
{
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(CodexStoreSignature, CountsOnlyTheStateDatabasesAndTheirLogs)
{
    TemporaryDirectory home;
    // Near misses come first: another suffix, another prefix, another extension. With only these
    // present the result is nullopt, not a signature without entries.
    writeFile(home.file("state_5.sqlite-shm"), "s");
    writeFile(home.file("logs_1.sqlite"), "l");
    writeFile(home.file("state_5.sqlite-journal"), "j");
    writeFile(home.file("state_5.db"), "d");
    EXPECT_EQ(CodexStoreSignature::current(qpath(home)), std::nullopt);

    // The two files differ in length, 3 and 4 bytes, so that mixed-up entries would show.
    writeFile(home.file("state_5.sqlite"), "abc");
    writeFile(home.file("state_5.sqlite-wal"), "wal!");
    const auto signature = CodexStoreSignature::current(qpath(home));
    ASSERT_TRUE(signature);
    ASSERT_EQ(signature->entries.size(), 2u);
    struct stat status
    {};
    ASSERT_EQ(::lstat(home.file("state_5.sqlite").c_str(), &status), 0);
    // An entry holds inode, size, and the seconds and nanoseconds of the modification time, in
    // this order.
    const CodexStoreSignature::Entry expected{static_cast<std::int64_t>(status.st_ino), 3,
                                              status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
    EXPECT_EQ(signature->entries.at(QStringLiteral("state_5.sqlite")), expected);
    EXPECT_EQ(signature->entries.at(QStringLiteral("state_5.sqlite-wal"))[1], 4);
}

TEST(CodexStoreSignature, SkipsLinksAndDirectoriesAndAnUnlistableHome)
{
    TemporaryDirectory home;
    writeFile(home.file("real.sqlite"), "x");
    // The link points to an existing regular file, so it can only be left out for being a link.
    ASSERT_EQ(::symlink(home.file("real.sqlite").c_str(), home.file("state_1.sqlite").c_str()), 0);
    ASSERT_EQ(::mkdir(home.file("state_2.sqlite").c_str(), 0700), 0);
    EXPECT_EQ(CodexStoreSignature::current(qpath(home)), std::nullopt);
    EXPECT_EQ(CodexStoreSignature::current(QString::fromStdString(home.file("missing"))), std::nullopt);
}

TEST(CodexStoreSignature, ChangesWithTheModificationTimeAloneAndWithARename)
{
    TemporaryDirectory home;
    const std::string database = home.file("state_5.sqlite");
    writeFile(database, "abc");
    // A fixed time keeps the comparisons below independent of the clock.
    setModificationTime(database, 1'700'000'000, 100);
    const auto first = CodexStoreSignature::current(qpath(home));
    ASSERT_TRUE(first);
    EXPECT_EQ(CodexStoreSignature::current(qpath(home)), first);

    // Only the nanoseconds move, from 100 to 200: comparing whole seconds would miss this write.
    setModificationTime(database, 1'700'000'000, 200);
    const auto touched = CodexStoreSignature::current(qpath(home));
    EXPECT_NE(touched, first);

    // Same size and time, new inode: what an atomic replacement leaves.
    writeFile(home.file("next"), "abc");
    // The time is set before the rename, which carries inode and time along. Both files exist
    // until then, so their inodes differ.
    setModificationTime(home.file("next"), 1'700'000'000, 200);
    ASSERT_EQ(::rename(home.file("next").c_str(), database.c_str()), 0);
    EXPECT_NE(CodexStoreSignature::current(qpath(home)), touched);
}

// Varying the inode alone is enough to make two signatures unequal.
CodexStoreSignature signatureOf(std::int64_t inode)
{
    return CodexStoreSignature{{{QStringLiteral("state_5.sqlite"), {inode, 1, 2, 3}}}};
}

TEST(CodexRefreshPolicy, DecidesByElapsedTimeAndSignature)
{
    const std::optional<CodexStoreSignature> a = signatureOf(1);
    const std::optional<CodexStoreSignature> b = signatureOf(2);
    const std::optional<CodexStoreSignature> none;
    const auto background = CodexRefreshPolicy::background;
    struct Case
    {
        const char* name;
        std::optional<Instant> lastAttempt;
        double minimum;
        std::optional<CodexStoreSignature> signature;
        std::optional<CodexStoreSignature> lastSignature;
        bool expected;
    };
    const Instant now = 10'000;
    // The caller's minimum holds in every case with an earlier attempt: 300 s satisfies the
    // changed interval but not a minimum of 301. A signature missing on either side does not count
    // as a change, so 600 s is too early. An attempt 10 s in the future gives an elapsed time of
    // -10, below even a minimum of 0.
    const Case cases[] = {
        {"never attempted, huge minimum", std::nullopt, 1e9, a, a, true},
        {"changed, 299 s", now - 299, 60, a, b, false},
        {"changed, 300 s", now - 300, 60, a, b, true},
        {"changed, 300 s, minimum above", now - 300, 301, a, b, false},
        {"unchanged, 1799 s", now - 1799, 60, a, a, false},
        {"unchanged, 1800 s", now - 1800, 60, a, a, true},
        {"no signature, 1800 s", now - 1800, 60, none, none, true},
        {"no current signature, 600 s", now - 600, 60, none, a, false},
        {"no last signature, 600 s", now - 600, 60, a, none, false},
        {"minimum above idle, 1900 s", now - 1900, 2000, a, a, false},
        {"minimum above idle, 2000 s", now - 2000, 2000, a, a, true},
        {"attempt in the future", now + 10, 0, a, b, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodexRefreshPolicy::shouldRefreshInBackground(c.lastAttempt, now, c.minimum, c.signature,
                                                                c.lastSignature, background.changed,
                                                                background.idle),
                  c.expected)
            << c.name;

    // An open panel uses shorter intervals; 60 s is enough after a change, 59 s is not.
    const auto panel = CodexRefreshPolicy::panelOpen;
    EXPECT_EQ(panel.changed, 60);
    EXPECT_EQ(panel.idle, 600);
    EXPECT_TRUE(
        CodexRefreshPolicy::shouldRefreshInBackground(now - 60, now, 5, a, b, panel.changed, panel.idle));
    EXPECT_FALSE(
        CodexRefreshPolicy::shouldRefreshInBackground(now - 59, now, 5, a, b, panel.changed, panel.idle));
}

} // namespace

} // namespace codexStoreSignatureTest

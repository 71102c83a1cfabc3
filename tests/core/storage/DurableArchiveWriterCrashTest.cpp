#include "core/storage/AppDataLease.h"
#include "core/storage/ArchiveTemporarySweep.h"
#include "core/storage/DurableArchiveWriter.h"
#include "tests/core/storage/KilledWriters.h"
#include "tests/core/storage/StorageTestSupport.h"

#include <gtest/gtest.h>

namespace durableArchiveWriterCrashTest {

using namespace ferrolune;
using namespace ferrolune::test;

namespace {

// Version n of the file: its number, a body whose length and letter depend on
// n, and an end mark, so a torn or mixed file never passes for a version.
QByteArray version(int n)
{
    return "version " + QByteArray::number(n) + "\n" +
           QByteArray(100 + static_cast<qsizetype>((qint64(n) * 7919) % 20000), char('a' + n % 26)) +
           "\nend\n";
}

// The version `content` is exactly, or -1.
int versionOf(const QByteArray& content)
{
    if (!content.startsWith("version "))
        return -1;
    bool ok = false;
    const int n = content.mid(8, content.indexOf('\n') - 8).toInt(&ok);
    return ok && n >= 0 && content == version(n) ? n : -1;
}

TEST(DurableArchiveWriterCrash, AKilledWriterLeavesAWholeVersionAndAWholeEarlierBackup)
{
    TemporaryDirectory dir;
    const auto target = dir.file("file.json");
    DurableArchiveWriter::write(version(0), qpath(target));

    int lastVersion = 0;
    killWritersMidway(
        300, 20261212, [&](int n) { DurableArchiveWriter::write(version(n), qpath(target)); },
        [&](int first) {
            const int current = versionOf(contentOf(target));
            const int saved = versionOf(contentOf(target + ".bak"));
            ASSERT_GE(current, first) << "the target is not one whole version written by this child";
            ASSERT_GE(saved, lastVersion) << "the backup is not one whole earlier version";
            ASSERT_LE(saved, current);
            lastVersion = current;
        });
    ASSERT_FALSE(HasFatalFailure());
    expectOnlyFilesAndTemporaries(dir.path(), {"file.json", "file.json.bak"});

    // Once the lease is held the sweep takes them all and leaves both versions as they were.
    const auto leftBehind = temporariesIn(dir.path()).size();
    const auto current = contentOf(target);
    const auto saved = contentOf(target + ".bak");
    const AppDataLease lease(qpath(dir.path()));
    const auto sweep = ArchiveTemporarySweep::run(lease);
    EXPECT_TRUE(sweep.complete);
    EXPECT_EQ(sweep.removed, leftBehind);
    EXPECT_TRUE(temporariesIn(dir.path()).empty());
    EXPECT_EQ(contentOf(target), current);
    EXPECT_EQ(contentOf(target + ".bak"), saved);
    EXPECT_EQ(versionOf(current), lastVersion);
}

} // namespace

} // namespace durableArchiveWriterCrashTest

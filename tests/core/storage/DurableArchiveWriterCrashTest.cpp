#include "core/storage/AppDataLease.h"
#include "core/storage/ArchiveTemporarySweep.h"
#include "core/storage/DurableArchiveWriter.h"
#include "tests/core/storage/StorageTestSupport.h"

#include <atomic>
#include <csignal>
#include <dirent.h>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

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

// Replaces the file with version after version until killed; one byte on
// `progress` after each completed write.
[[noreturn]] void writeForever(const QString& path, int first, int progress)
{
    for (int n = first;; ++n) {
        try {
            DurableArchiveWriter::write(version(n), path);
        } catch (...) {
            ::_exit(2);
        }
        const char byte = 'w';
        (void)!::write(progress, &byte, 1);
    }
}

TEST(DurableArchiveWriterCrash, AKilledWriterLeavesAWholeVersionAndAWholeEarlierBackup)
{
    TemporaryDirectory dir;
    const auto target = dir.file("file.json");
    DurableArchiveWriter::write(version(0), qpath(target));

    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> writesBeforeKill(0, 1);
    std::uniform_int_distribution<long> spin(0, 400000);
    int lastVersion = 0;
    constexpr int iterations = 300;
    for (int iteration = 1; iteration <= iterations; ++iteration) {
        SCOPED_TRACE(iteration);
        int progress[2];
        ASSERT_EQ(::pipe(progress), 0);
        const int first = iteration * 1000;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(progress[0]);
            writeForever(qpath(target), first, progress[1]);
        }
        ::close(progress[1]);
        // Let it complete some writes, then kill it at an arbitrary point of the next.
        char byte = 0;
        for (int done = writesBeforeKill(random); done >= 0; --done)
            ASSERT_EQ(::read(progress[0], &byte, 1), 1) << "the writer stopped on its own";
        for (long turn = spin(random); turn > 0; --turn)
            std::atomic_signal_fence(std::memory_order_seq_cst);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(progress[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed with status " << WEXITSTATUS(status);

        const int current = versionOf(contentOf(target));
        const int saved = versionOf(contentOf(target + ".bak"));
        ASSERT_GE(current, first) << "the target is not one whole version written by this child";
        ASSERT_GE(saved, lastVersion) << "the backup is not one whole earlier version";
        ASSERT_LE(saved, current);
        lastVersion = current;
    }
    // Temporaries of killed writers may stay, but never under a data file's name.
    DIR* listing = ::opendir(dir.path().c_str());
    ASSERT_NE(listing, nullptr);
    while (const auto* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        EXPECT_TRUE(name == "." || name == ".." || name == "file.json" || name == "file.json.bak" ||
                    name.starts_with(".ferrolune-write-"))
            << name;
    }
    ::closedir(listing);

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

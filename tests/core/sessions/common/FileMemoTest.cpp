/*
 * Exercises a memo that keeps facts about files by path and hands them back only for the same file
 * identity, and a shelf that leases such memos by key. A read is bracketed by beginRead and
 * endRead, and an entry that was neither stored nor found in between is dropped when the read
 * ends. Later tests check the capacity under random use.
 */
#include "core/sessions/common/FileMemo.h"

#include <QString>
#include <gtest/gtest.h>
#include <random>

namespace ferrolune::fileMemoTest {
namespace {

// An identity whose times lie well before any read.
FileIdentity identity(std::uint64_t inode, std::int64_t size = 10, std::int64_t changed = 1'000)
{
    return {1, inode, size, 500, changed};
}

TEST(FileMemo, TrustsFactsOnlyForTheSameFile)
{
    FileMemo<QString> memo(8);
    memo.beginRead();
    memo.store("/a", identity(1), QStringLiteral("one"));
    ASSERT_NE(memo.find("/a", identity(1)), nullptr);
    EXPECT_EQ(*memo.find("/a", identity(1)), QStringLiteral("one"));
    // Another inode, size or status-change time is another file.
    for (const FileIdentity& other : {identity(2), identity(1, 11), identity(1, 10, 1'001)}) {
        // Stored again on each pass, so a lookup that discards the mismatched entry cannot make
        // the next identity pass by itself.
        memo.store("/a", identity(1), QStringLiteral("one"));
        EXPECT_EQ(memo.find("/a", other), nullptr);
    }
    EXPECT_EQ(memo.find("/b", identity(1)), nullptr);
}

TEST(FileMemo, KeepsNothingChangedSinceTheReadBegan)
{
    FileMemo<int> memo(8);
    memo.beginRead();
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Going to the next whole second puts the change time after the start of the read, whatever
    // the nanoseconds of now.
    memo.store("/recent", identity(1, 10, static_cast<std::int64_t>(now.tv_sec + 1) * 1'000'000'000), 1);
    EXPECT_EQ(memo.size(), 0);
}

TEST(FileMemo, DropsWhatAReadDidNotSee)
{
    FileMemo<int> memo(8);
    memo.beginRead();
    memo.store("/a", identity(1), 1);
    memo.store("/b", identity(2), 2);
    memo.endRead();
    memo.beginRead();
    // This lookup alone keeps /a through the second read; /b is not asked for and goes at endRead.
    EXPECT_NE(memo.find("/a", identity(1)), nullptr);
    memo.endRead();
    EXPECT_EQ(memo.size(), 1);
    memo.beginRead();
    EXPECT_EQ(memo.find("/b", identity(2)), nullptr);
}

TEST(FileMemo, NeverGrowsPastItsCapacityUnderChurn)
{
    constexpr qsizetype capacity = 50;
    FileMemoShelf<int> shelf(capacity);
    std::mt19937 random(7);
    for (int step = 0; step < 10'000; ++step) {
        const QString key = QString::number(random() % 3);
        FileMemoShelf<int>::Lease memo(shelf, key);
        for (int file = 0; file < 20; ++file) {
            const QByteArray path = QByteArray::number(static_cast<int>(random() % 400));
            const FileIdentity seen = identity(random() % 4);
            if (!memo->find(path, seen))
                memo->store(path, seen, step);
        }
        // About one lease in four is given back without endRead, so the bound must also hold for
        // reads abandoned midway.
        if (random() % 4 != 0)
            memo->endRead();
        ASSERT_LE(memo->size(), capacity);
    }
    EXPECT_LE(shelf.size(), 3 * capacity);
}

} // namespace
} // namespace ferrolune::fileMemoTest

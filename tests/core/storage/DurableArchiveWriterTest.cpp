/*
 * Covers the ordinary behaviour of the durable writer: creating, replacing with a backup, skipping
 * unchanged content, the size limit, expectations about the file on disk, and reading back. A
 * fixture owns a temporary directory and sends writes to one path in it through a helper that
 * turns a refusal into a case. Tests that need another path call the writer directly, and the
 * results are compared on disk by content, mode and inode.
 */
#include "core/storage/DurableArchiveWriter.h"

#include "core/storage/ArchiveWriteSeam.h"
#include "tests/core/storage/StorageTestSupport.h"
#include "testsupport/Unprivileged.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace durableArchiveWriterTest {

using namespace ferrolune;
using namespace ferrolune::test;
using Case = ArchiveWriteError::Case;

namespace {

class DurableArchiveWriterTest : public ::testing::Test
{
protected:
    // The folder store does not exist at first; the first write creates it, so a test starts with
    // neither file nor folder.
    std::string target() const { return m_directory.file("store/file.json"); }
    std::string backup() const { return target() + ".bak"; }
    // An empty result means that the write succeeded.
    std::optional<Case>
    write(const QByteArray& data,
          DurableArchiveWriter::Expectation expectation = DurableArchiveWriter::Expectation::none())
    {
        return archiveFailure([&] { DurableArchiveWriter::write(data, qpath(target()), expectation); });
    }
    // The older content has to be written first, so that writing the current one moves it to the
    // backup. The two must differ, because an identical write touches nothing and would leave no
    // backup. A failed ASSERT leaves only this helper, not the calling test.
    void prepare(const QByteArray& current, const std::optional<QByteArray>& previous = std::nullopt)
    {
        if (previous) {
            ASSERT_EQ(write(*previous), std::nullopt);
        }
        ASSERT_EQ(write(current), std::nullopt);
    }

    TemporaryDirectory m_directory;
};

TEST_F(DurableArchiveWriterTest, FirstWriteCreatesPrivateDirectoriesAndFileWithoutBackup)
{
    const auto nested = m_directory.file("a/b/file.json");
    DurableArchiveWriter::write("first", qpath(nested));

    EXPECT_EQ(contentOf(nested), "first");
    // The mask 07777 includes the set-id and sticky bits, so the comparison also fails if one of
    // those is set.
    EXPECT_EQ(statusOf(nested).st_mode & 07777, 0600u);
    EXPECT_EQ(statusOf(m_directory.file("a")).st_mode & 07777, 0700u);
    EXPECT_EQ(statusOf(m_directory.file("a/b")).st_mode & 07777, 0700u);
    EXPECT_FALSE(exists(nested + ".bak"));
}

TEST_F(DurableArchiveWriterTest, SuccessiveWritesKeepThePreviousContentAsBackup)
{
    // Contents of several read pieces, so the backup is copied in pieces.
    const auto large = [](char fill) {
        // The mark at 150,000 breaks the even fill, so a copy with pieces repeated or out of order
        // would not compare equal.
        QByteArray content(200'000, fill);
        content[150'000] = '!';
        return content;
    };
    for (const QByteArray& content : {QByteArray("A"), large('B'), large('C')})
        ASSERT_EQ(write(content), std::nullopt);

    // Three writes leave two files: the backup holds only the content just before the last one,
    // and "A" is gone.
    EXPECT_EQ(contentOf(target()), large('C'));
    EXPECT_EQ(contentOf(backup()), large('B'));
    EXPECT_EQ(statusOf(backup()).st_mode & 07777, 0600u);
    EXPECT_TRUE(temporariesIn(m_directory.file("store")).empty());
}

TEST_F(DurableArchiveWriterTest, IdenticalContentTouchesNothing)
{
    prepare("B", "A");
    const auto file = statusOf(target());
    const auto saved = statusOf(backup());

    ASSERT_EQ(write("B"), std::nullopt);

    const auto fileAfter = statusOf(target());
    const auto savedAfter = statusOf(backup());
    // A replacement by rename would bring a new inode and a write in place a newer time. The
    // nanoseconds count because both writes can fall within the same second.
    EXPECT_EQ(fileAfter.st_ino, file.st_ino);
    EXPECT_EQ(fileAfter.st_mtim.tv_nsec, file.st_mtim.tv_nsec);
    EXPECT_EQ(fileAfter.st_mtim.tv_sec, file.st_mtim.tv_sec);
    EXPECT_EQ(savedAfter.st_ino, saved.st_ino);
    // Had the second write of "B" gone through the backup step, "B" would stand here and "A" would
    // be lost.
    EXPECT_EQ(contentOf(backup()), "A");
}

TEST_F(DurableArchiveWriterTest, AcceptsExactlyTheLargestSizeAndRefusesOneByteMore)
{
    const QByteArray largest(DurableArchiveWriter::maximumSize, 'x');
    ASSERT_EQ(write(largest), std::nullopt);
    EXPECT_EQ(statusOf(target()).st_size, DurableArchiveWriter::maximumSize);
    EXPECT_EQ(DurableArchiveWriter::read(qpath(target()))->size(), DurableArchiveWriter::maximumSize);

    const auto elsewhere = m_directory.file("never/file.json");
    const QByteArray tooLarge(DurableArchiveWriter::maximumSize + 1, 'y');
    EXPECT_EQ(archiveFailure([&] { DurableArchiveWriter::write(tooLarge, qpath(elsewhere)); }),
              Case::unsafePath);
    // The size is checked before missing folders are created, so a refused write leaves no empty
    // folder behind.
    EXPECT_FALSE(exists(m_directory.file("never")));
}

TEST_F(DurableArchiveWriterTest, ExpectationMustMatchTheFileOnDisk)
{
    using Expectation = DurableArchiveWriter::Expectation;
    struct Row
    {
        const char* name;
        std::optional<QByteArray> onDisk;
        Expectation expectation;
        std::optional<Case> result;
    };
    // bytes(std::nullopt) is a real expectation, namely that no file was there, and fails against
    // "old". none() accepts whatever is on disk.
    const Row rows[] = {
        {"no file seen, file exists", "old", Expectation::bytes(std::nullopt), Case::changed},
        {"other bytes seen", "old", Expectation::bytes("older"), Case::changed},
        {"same bytes seen", "old", Expectation::bytes("old"), std::nullopt},
        {"file seen, none exists", std::nullopt, Expectation::bytes("old"), Case::changed},
        {"no file seen, none exists", std::nullopt, Expectation::bytes(std::nullopt), std::nullopt},
        {"no expectation", "old", Expectation::none(), std::nullopt},
        {"same digest seen", "old", Expectation::digest(DurableArchiveWriter::digest("old")), std::nullopt},
        {"other digest seen", "old", Expectation::digest(DurableArchiveWriter::digest("older")),
         Case::changed},
        {"digest seen, none exists", std::nullopt, Expectation::digest(DurableArchiveWriter::digest("old")),
         Case::changed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs an empty directory, since a file left by an earlier row would spoil those
        // that expect none.
        TemporaryDirectory directory;
        const auto path = directory.file("file.json");
        if (row.onDisk)
            writeFile(path, row.onDisk->toStdString());
        EXPECT_EQ(archiveFailure([&] { DurableArchiveWriter::write("new", qpath(path), row.expectation); }),
                  row.result);
        // A refused write must leave what was there. For a row without a file the expected value
        // is empty, which is also what contentOf gives for a missing one.
        EXPECT_EQ(contentOf(path), row.result ? row.onDisk.value_or("") : QByteArray("new"));
    }
}

TEST_F(DurableArchiveWriterTest, ReadReturnsVerifiedContentOrNothing)
{
    EXPECT_EQ(DurableArchiveWriter::read(qpath(m_directory.file("missing/file.json"))), std::nullopt);
    // Unlike a write, a read does not create the folders on the way.
    EXPECT_FALSE(exists(m_directory.file("missing")));
    EXPECT_EQ(DurableArchiveWriter::read(qpath(target())), std::nullopt);
    prepare("content");
    EXPECT_EQ(DurableArchiveWriter::read(qpath(target())), QByteArray("content"));
    EXPECT_EQ(DurableArchiveWriter::readDigest(qpath(target())), DurableArchiveWriter::digest("content"));
    EXPECT_EQ(DurableArchiveWriter::readDigest(qpath(m_directory.file("missing/file.json"))), std::nullopt);

    // The link leads to a file that was just read without trouble, so the refusal concerns the
    // link itself. A missing file gives an empty result while an unsafe one throws, which lets a
    // caller tell the two apart.
    ASSERT_EQ(::symlink(target().c_str(), m_directory.file("link.json").c_str()), 0);
    EXPECT_EQ(archiveFailure([&] { DurableArchiveWriter::read(qpath(m_directory.file("link.json"))); }),
              Case::unsafePath);
    EXPECT_EQ(archiveFailure([&] { DurableArchiveWriter::readDigest(qpath(m_directory.file("link.json"))); }),
              Case::unsafePath);
}

} // namespace

} // namespace durableArchiveWriterTest

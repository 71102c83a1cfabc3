/*
 * Checks directory listing against a real temporary directory that holds a plain file, a file
 * whose name is not UTF-8, a subdirectory and a link to it. The fixture builds these entries
 * before each test, and one helper drains a stream into sorted names, so tests compare contents
 * and not file system order. Streams are opened by path, relative to a parent descriptor and from
 * an owned descriptor. Further tests look at entry types, at errno after a refused opening, and at
 * whether a descriptor number is still open once its stream is gone.
 */
#include "hooksupport/DirectoryStream.h"

#include "testsupport/TemporaryDirectory.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace directoryStreamTest {

using namespace ferrolune;
using namespace ferrolune::test;

namespace {

std::vector<std::string> namesOf(DirectoryStream& stream)
{
    std::vector<std::string> names;
    while (const auto name = stream.next())
        names.emplace_back(*name);
    std::sort(names.begin(), names.end());
    return names;
}

// Whether `descriptor` is open in this process.
bool isOpen(int descriptor)
{
    return ::fcntl(descriptor, F_GETFD) >= 0;
}

class DirectoryStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeFile(m_directory.file("plain"), "");
        // Not UTF-8: the stream hands over bytes and never decodes them.
        writeFile(m_directory.file("\xff\xfe"), "");
        ASSERT_EQ(::mkdir(m_directory.file("sub").c_str(), 0700), 0);
        ASSERT_EQ(::symlink(m_directory.file("sub").c_str(), m_directory.file("link").c_str()), 0);
    }

    // Must stay in the order namesOf sorts to: std::string compares chars as unsigned bytes, so
    // the name starting with 0xff comes after "sub".
    const std::vector<std::string> expected{"link", "plain", "sub", "\xff\xfe"};
    TemporaryDirectory m_directory;
};

TEST_F(DirectoryStreamTest, ListsRawNamesWithoutDotEntriesFromEveryOpening)
{
    DirectoryStream byPath = DirectoryStream::open(m_directory.path().c_str());
    ASSERT_TRUE(byPath.valid());
    EXPECT_EQ(namesOf(byPath), expected);
    EXPECT_FALSE(byPath.failed());

    const FileDescriptor parent(::open(m_directory.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DirectoryStream relative = DirectoryStream::openAt(parent.get(), ".");
    ASSERT_TRUE(relative.valid());
    EXPECT_EQ(namesOf(relative), expected);

    // The stream gets a duplicate because it closes what it owns, while `parent` still closes its
    // own number.
    DirectoryStream owned{FileDescriptor(::dup(parent.get()))};
    ASSERT_TRUE(owned.valid());
    EXPECT_EQ(namesOf(owned), expected);
}

TEST_F(DirectoryStreamTest, TellsDirectoriesFromLinksToThemAndFiles)
{
    DirectoryStream stream = DirectoryStream::open(m_directory.path().c_str());
    EXPECT_FALSE(stream.isDirectory()) << "before the first name";
    std::vector<std::string> directories;
    while (const auto name = stream.next()) {
        if (stream.isDirectory())
            directories.emplace_back(*name);
    }
    EXPECT_EQ(directories, std::vector<std::string>{"sub"});
    EXPECT_FALSE(stream.isDirectory()) << "after the last name";
}

TEST_F(DirectoryStreamTest, OpenAtNeverFollowsALinkAndReportsWhy)
{
    const FileDescriptor parent(::open(m_directory.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct Row
    {
        const char* name;
        int error;
    };
    // A link is refused as not being a directory, since it is not followed to one.
    const Row rows[] = {{"link", ENOTDIR}, {"plain", ENOTDIR}, {"missing", ENOENT}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared per row, or the ENOTDIR left by "link" could satisfy the check for "plain" even
        // if that opening set nothing.
        errno = 0;
        const DirectoryStream stream = DirectoryStream::openAt(parent.get(), row.name);
        EXPECT_FALSE(stream.valid());
        EXPECT_EQ(errno, row.error);
        EXPECT_EQ(stream.descriptor(), -1);
    }
    DirectoryStream sub = DirectoryStream::openAt(parent.get(), "sub");
    ASSERT_TRUE(sub.valid());
    EXPECT_TRUE(namesOf(sub).empty());
}

TEST_F(DirectoryStreamTest, ClosesItsDescriptorOnEveryWayOut)
{
    int descriptor = -1;
    try {
        DirectoryStream stream = DirectoryStream::open(m_directory.path().c_str());
        descriptor = stream.descriptor();
        ASSERT_TRUE(isOpen(descriptor));
        // Reads one name first, so that the exception leaves a stream that is partly read.
        stream.next();
        throw std::runtime_error("leaving midway");
    } catch (const std::runtime_error&) {
    }
    // isOpen knows only the number, and the kernel hands out the lowest free one, so nothing may
    // open a descriptor between the end of the stream and this check.
    EXPECT_FALSE(isOpen(descriptor));

    DirectoryStream first = DirectoryStream::open(m_directory.path().c_str());
    descriptor = first.descriptor();
    DirectoryStream second = std::move(first);
    EXPECT_FALSE(first.valid()); // NOLINT(bugprone-use-after-move): a moved-from stream owns nothing
    EXPECT_EQ(second.descriptor(), descriptor);
    // Assigning an empty stream must close the descriptor that `second` took over from `first`.
    second = DirectoryStream();
    EXPECT_FALSE(isOpen(descriptor));

    // A descriptor fdopendir refuses is still closed.
    const int notADirectory = ::open(m_directory.file("plain").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(notADirectory, 0);
    errno = 0;
    const DirectoryStream refused{FileDescriptor(notADirectory)};
    EXPECT_FALSE(refused.valid());
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_FALSE(isOpen(notADirectory));
}

} // namespace

} // namespace directoryStreamTest

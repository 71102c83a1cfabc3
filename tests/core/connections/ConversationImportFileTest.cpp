/*
 * Reads files of chosen size, kind and permission and checks that the import yields either the
 * bytes or the failure that fits. The result is a variant, so each check first asks which
 * alternative it holds and then looks at the value.
 */
#include "core/connections/ConversationImportFile.h"

#include "testsupport/TemporaryDirectory.h"
#include "testsupport/Unprivileged.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace ferrolune::conversationImportFileTest {
namespace {

using Failure = ConversationImportFile::Failure;

TEST(ConversationImportFileTest, ReadsOnlyBoundedRegularFiles)
{
    test::TemporaryDirectory directory;
    const std::string largest = directory.file("largest.json");
    // Exactly at the limit is still accepted; the file with one more byte is the first to be
    // refused.
    std::string text(ConversationImportFile::limit, ' ');
    test::writeFile(largest, text);
    const std::string over = directory.file("over.json");
    test::writeFile(over, text + ' ');
    const std::string fifo = directory.file("fifo");
    // Opening a FIFO normally blocks until a writer comes, and none does here, so a reader that
    // simply opened it would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const auto read = ConversationImportFile::read(QString::fromStdString(largest));
    ASSERT_TRUE(std::holds_alternative<QByteArray>(read));
    // Written out as a number, 10 × 1024 × 1024, so that a change of the constant itself is
    // noticed.
    EXPECT_EQ(std::get<QByteArray>(read).size(), 10485760);
    struct Case
    {
        std::string path;
        Failure failure;
    };
    for (const Case& each : std::vector<Case>{{over, Failure::tooLarge},
                                              {directory.path(), Failure::notAFile},
                                              {fifo, Failure::notAFile},
                                              {directory.file("missing"), Failure::unreadable}}) {
        const auto result = ConversationImportFile::read(QString::fromStdString(each.path));
        ASSERT_TRUE(std::holds_alternative<Failure>(result)) << each.path;
        EXPECT_EQ(std::get<Failure>(result), each.failure) << each.path;
    }
}

TEST(ConversationImportFileTest, AFileWithoutReadPermissionIsUnreadable)
{
    test::TemporaryDirectory directory;
    const std::string locked = directory.file("locked.json");
    test::writeFile(locked, "{}");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    test::handToUnprivileged(directory.path());
    // Root can read a file whatever its mode bits say, so the read has to run as an ordinary user
    // for mode 0 to matter.
    test::runUnprivileged([&] {
        const auto result = ConversationImportFile::read(QString::fromStdString(locked));
        ASSERT_TRUE(std::holds_alternative<Failure>(result));
        EXPECT_EQ(std::get<Failure>(result), Failure::unreadable);
    });
}

} // namespace
} // namespace ferrolune::conversationImportFileTest

/*
 * Checks how the first and last 65,536 bytes of a file are read, how a buffer is cut into rows,
 * and how a changed file is noticed. The result of a read carries a generation, which later calls
 * compare with the file then at that path. Real files are used because links, renames and
 * modification times decide several outcomes.
 */
#include "../SessionsTestSupport.h"
#include "core/sessions/jsonl/QwenManagedTitleProjection.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

namespace ferrolune::qwenManagedWindowsTest {
namespace {

using Case = LocalDirectoryError::Case;
using Managed = QwenManagedTitleProjection;
using test::failureOf;
using test::qs;

TEST(QwenManagedWindowsTest, ReadsAHeadAndATailOnlyBeyondOneWindow)
{
    test::TemporaryDirectory directory;
    const std::string file = directory.file("journal.jsonl");
    struct Row
    {
        std::string content;
        std::optional<std::string> tail;
    };
    // With its newline this is 65,536 bytes, which the head holds whole, so no tail is expected.
    // One byte more, 65,537, gives a head that ends before the final newline and a tail that
    // starts at the second byte, so the two overlap.
    std::string exactWindow(65535, 'x');
    exactWindow += '\n';
    const std::string overWindow = "y" + exactWindow;
    for (const Row& row : {
             Row{"a\nb\nc", std::nullopt},
             Row{exactWindow, std::nullopt},
             Row{overWindow, exactWindow},
         }) {
        test::writeFile(file, row.content);
        const Managed::Windows windows = Managed::windows(qs(file));
        EXPECT_EQ(windows.head.toStdString(), row.content.substr(0, 65536));
        EXPECT_EQ(windows.tail.has_value(), row.tail.has_value());
        if (row.tail && windows.tail) {
            EXPECT_EQ(windows.tail->toStdString(), *row.tail);
        }
    }

    test::writeFile(file, "");
    EXPECT_EQ(failureOf([&] { Managed::windows(qs(file)); }), Case::unsupportedFormat);
    std::filesystem::create_symlink(file, directory.file("linked.jsonl"));
    EXPECT_EQ(failureOf([&] { Managed::windows(qs(directory.file("linked.jsonl"))); }), Case::unsafePath);
}

TEST(QwenManagedWindowsTest, KeepsOnlyCompleteRows)
{
    struct Row
    {
        QByteArray buffer;
        bool dropFirst;
        QList<QByteArray> rows;
    };
    // A row counts only once its newline is there: "a\nb\nc" gives a and b, while c is unfinished.
    // With dropFirst the row before the first newline goes too, leaving b. Empty rows between
    // newlines are kept.
    for (const Row& row : {
             Row{"a\nb\nc", false, {"a", "b"}},
             Row{"a\nb\nc", true, {"b"}},
             Row{"\n\n", false, {"", ""}},
             Row{"\n\n", true, {""}},
             Row{"abc", false, {}},
             Row{"abc", true, {}},
             Row{"a\n", true, {}},
             Row{"", false, {}},
         })
        EXPECT_EQ(Managed::completeRows(row.buffer, row.dropFirst), row.rows) << row.buffer.toStdString();
}

// Appends one line to the file it is called for.
void appendLine(const QString& file)
{
    std::FILE* stream = std::fopen(file.toStdString().c_str(), "a");
    std::fputs("{\"type\":\"user\"}\n", stream);
    std::fclose(stream);
}

TEST(QwenManagedWindowsTest, NoticesAFileThatChanges)
{
    test::TemporaryDirectory directory;
    const std::string file = directory.file("journal.jsonl");
    test::writeFile(file, "a\n");
    const Managed::Windows windows = Managed::windows(qs(file));
    EXPECT_TRUE(Managed::sameGeneration(qs(file), windows.generation));

    test::setModified(file, 1'700'000'000);
    EXPECT_FALSE(Managed::sameGeneration(qs(file), windows.generation));

    // The replacement has the same bytes and modification time as the file just read, so neither
    // of these can give the rename away.
    const Managed::Windows touched = Managed::windows(qs(file));
    test::writeFile(directory.file("replacement"), "a\n");
    test::setModified(directory.file("replacement"), 1'700'000'000);
    std::filesystem::rename(directory.file("replacement"), file);
    EXPECT_FALSE(Managed::sameGeneration(qs(file), touched.generation));

    // The observer appends a line while the read is under way, so the read itself must refuse the
    // file. The lambda limits the observer to this one call.
    const auto appended = [&] {
        const Managed::WindowsReadObserver::Scope observing(Managed::windowsReadObserver, &appendLine);
        return failureOf([&] { Managed::windows(qs(file)); });
    }();
    EXPECT_EQ(appended, Case::unsupportedFormat);
}

} // namespace
} // namespace ferrolune::qwenManagedWindowsTest

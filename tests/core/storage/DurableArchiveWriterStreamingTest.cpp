/*
 * Checks writing a file from a producer that hands its content to a sink piece by piece. Failures
 * come from the write seam, from the producer itself or from a change made by someone else, and
 * none of them may put the new content in place or leave a temporary. The last test kills writers
 * midway and relies on contents that describe themselves to tell a whole file from a torn one.
 */
#include "core/storage/ArchiveWriteSeam.h"
#include "core/storage/DurableArchiveWriter.h"
#include "tests/core/storage/KilledWriters.h"
#include "tests/core/storage/StorageTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <unistd.h>

namespace durableArchiveWriterStreamingTest {

using namespace ferrolune;
using namespace ferrolune::test;
using Case = ArchiveWriteError::Case;
using Step = ArchiveWriteSeam::Step;

namespace {

// Hands `text` on in pieces of `piece` bytes.
std::function<void(const DurableArchiveWriter::Sink&)> inPieces(std::string text, std::size_t piece)
{
    // The closure owns the text, so the producer stays usable after this function returns. The
    // last piece is cut to what is left: "first version" has 13 bytes and goes out as 4, 4, 4 and
    // 1. An empty text never calls the sink, and piece must be above 0 or the loop would not end.
    return [text = std::move(text), piece](const DurableArchiveWriter::Sink& sink) {
        for (std::size_t at = 0; at < text.size(); at += piece)
            sink(std::string_view(text).substr(at, piece));
    };
}

TEST(DurableArchiveWriterStreaming, WritesThePiecesAsOnePrivateFileWithoutABackup)
{
    TemporaryDirectory dir;
    const auto target = dir.file("a/b/file.json");
    DurableArchiveWriter::writeStreaming(qpath(target), inPieces("first version", 4));
    EXPECT_EQ(readFile(target), "first version");
    // 200,003 bytes make three full pieces of 65,536 and a last one of 3,395.
    DurableArchiveWriter::writeStreaming(qpath(target), inPieces(std::string(200'000, 'x') + "end", 65'536));
    EXPECT_EQ(readFile(target), std::string(200'000, 'x') + "end");
    EXPECT_EQ(statusOf(target).st_mode & 0777, 0600u);
    EXPECT_EQ(statusOf(dir.file("a/b")).st_mode & 0777, 0700u);
    // The file has been replaced once by now, and still no backup exists, unlike after
    // DurableArchiveWriter::write.
    EXPECT_FALSE(exists(target + ".bak"));
    EXPECT_TRUE(temporariesIn(dir.file("a/b")).empty());
    // A producer that never calls the sink is no failure and no request to keep the old file: the
    // old content is gone afterwards.
    DurableArchiveWriter::writeStreaming(qpath(target), [](const DurableArchiveWriter::Sink&) {});
    EXPECT_EQ(readFile(target), "");
}

TEST(DurableArchiveWriterStreaming, AFailureLeavesTheFileAsItWasAndNoTemporary)
{
    struct Row
    {
        const char* name;
        Step step; // made to fail at its first occurrence
        std::function<void(const DurableArchiveWriter::Sink&)> produce;
        // Empty when the producer's own exception is expected in place of an ArchiveWriteError.
        std::optional<Case> failure;
    };
    const auto none = Step::verify; // cannot fail
    const Row rows[] = {
        {"temporary not created", Step::openTemporary, inPieces("new", 1), Case::unavailable},
        {"piece not written", Step::writeTemporary, inPieces("new", 1), Case::unavailable},
        {"temporary not synced", Step::syncTemporary, inPieces("new", 1), Case::unavailable},
        {"rename refused", Step::renameTarget, inPieces("new", 1), Case::unavailable},
        {"one byte over the largest size", none,
         [](const DurableArchiveWriter::Sink& sink) {
             // Neither piece is over the limit by itself; together they make maximumSize + 1, so
             // the limit applies to the running total.
             sink(std::string(DurableArchiveWriter::maximumSize, 'x'));
             sink("y");
         },
         Case::unsafePath},
        {"the producer throws", none,
         [](const DurableArchiveWriter::Sink& sink) {
             sink("half");
             throw std::runtime_error("encoding failed");
         },
         std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory dir;
        const auto target = dir.file("file.json");
        DurableArchiveWriter::writeStreaming(qpath(target), inPieces("current", 3));
        // A streaming write passes through verify as well, so without the second condition the
        // rows marked none would ask for that step to fail.
        activeHandler = [&](Step step) { return step == row.step && step != none; };
        const ArchiveWriteSeam::Scope seam(ArchiveWriteSeam::handler, &forwardStep);
        std::optional<Case> failure;
        bool other = false;
        // Caught by hand because the producer's exception must come through the writer and be told
        // apart from a refusal. The more specific type is caught first, so the order of the
        // clauses matters if it derives from std::runtime_error.
        try {
            DurableArchiveWriter::writeStreaming(qpath(target), row.produce);
        } catch (const ArchiveWriteError& error) {
            failure = error.reason();
        } catch (const std::runtime_error&) {
            other = true;
        }
        EXPECT_EQ(failure, row.failure);
        EXPECT_EQ(other, !row.failure.has_value());
        EXPECT_EQ(readFile(target), "current");
        EXPECT_TRUE(temporariesIn(dir.path()).empty());
    }
}

TEST(DurableArchiveWriterStreaming, RefusesALinkOrAFileReplacedMeanwhile)
{
    TemporaryDirectory dir;
    const auto target = dir.file("file.json");
    writeFile(dir.file("elsewhere"), "theirs");
    ASSERT_EQ(::symlink(dir.file("elsewhere").c_str(), target.c_str()), 0);
    EXPECT_EQ(
        archiveFailure([&] { DurableArchiveWriter::writeStreaming(qpath(target), inPieces("new", 2)); }),
        Case::unsafePath);
    EXPECT_EQ(readFile(dir.file("elsewhere")), "theirs");
    ::unlink(target.c_str());

    DurableArchiveWriter::writeStreaming(qpath(target), inPieces("current", 2));
    // Rewriting the target at verify stands for another process getting in while the new content
    // is being written. Returning false lets the step go on, so the refusal comes from the
    // writer's own comparison.
    activeHandler = [&](Step step) {
        if (step == Step::verify)
            writeFile(target, "theirs");
        return false;
    };
    const ArchiveWriteSeam::Scope seam(ArchiveWriteSeam::handler, &forwardStep);
    EXPECT_EQ(
        archiveFailure([&] { DurableArchiveWriter::writeStreaming(qpath(target), inPieces("new", 2)); }),
        Case::changed);
    EXPECT_EQ(readFile(target), "theirs");
    EXPECT_TRUE(temporariesIn(dir.path()).empty());
}

// Version n: a header, a body of a length and letter of its own and an end mark, so that a torn
// file never passes for a version.
std::string version(int n)
{
    // Version 1 has a body of 307,919 times the letter b. Bodies of at least 300,000 characters
    // take many pieces of 16,384 bytes, which gives a kill more places to land inside a write.
    return "version " + std::to_string(n) + "\n" +
           std::string(300'000 + static_cast<std::size_t>((n * 7919) % 200'000), char('a' + n % 26)) +
           "\nend\n";
}

int versionOf(const std::string& content)
{
    if (!content.starts_with("version "))
        return -1;
    // The number starts after the eight characters of the header and atoi stops at the line end. A
    // damaged number needs no check of its own, since the rebuilt version would then differ from
    // the content.
    const int n = std::atoi(content.c_str() + 8);
    return content == version(n) ? n : -1;
}

TEST(DurableArchiveWriterStreaming, AWriterKilledMidwayLeavesTheWholePreviousVersionOrNone)
{
    TemporaryDirectory dir;
    const auto target = dir.file("file.json");
    int lastVersion = -1;
    killWritersMidway(
        100, 20261213,
        [&](int n) { DurableArchiveWriter::writeStreaming(qpath(target), inPieces(version(n), 16'384)); },
        [&](int) {
            // A missing file is accepted only until a version has been seen. Later it reads as
            // empty, gives -1 and fails the check below.
            if (lastVersion < 0 && !exists(target))
                return; // killed before its first write was in place
            const int current = versionOf(readFile(target));
            // lastVersion starts at -1, which is also the answer for a torn file; without the
            // lower limit of 0 a torn first file would pass.
            ASSERT_GE(current, std::max(lastVersion, 0)) << "the file is not one whole version";
            lastVersion = current;
        });
    // A failed ASSERT inside the callbacks only leaves the callback, so the test has to stop
    // itself here.
    ASSERT_FALSE(HasFatalFailure());
    expectOnlyFilesAndTemporaries(dir.path(), {"file.json"});
}

} // namespace

} // namespace durableArchiveWriterStreamingTest

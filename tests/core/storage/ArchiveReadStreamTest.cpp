/*
 * Writes patterned files and reads them back through ArchiveReadStream, which hands over a file in
 * pieces and marks the end with an empty one. The first test puts file sizes around the piece
 * size, where a mistake at the edge would show. The others cover the size cap, missing files, and
 * a file changed between the first piece and finish.
 */
#include "core/storage/ArchiveReadStream.h"

#include "core/storage/DurableArchiveWriter.h"
#include "tests/core/storage/StorageTestSupport.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace archiveReadStreamTest {

using namespace ferrolune;
using namespace ferrolune::test;
using Case = ArchiveWriteError::Case;

namespace {

constexpr auto piece = static_cast<qint64>(ArchiveReadStream::pieceSize);

// Every byte of the file in order, each piece within the size, and nothing after the end.
std::string streamed(ArchiveReadStream& stream)
{
    std::string text;
    for (auto next = stream.next(); !next.empty(); next = stream.next()) {
        EXPECT_LE(next.size(), ArchiveReadStream::pieceSize);
        text += next;
    }
    // Asking again after the end has to give nothing once more.
    EXPECT_TRUE(stream.next().empty());
    return text;
}

std::string patterned(qint64 size)
{
    std::string text(static_cast<std::size_t>(size), '\0');
    // Letters run from a to w and start over, so index 23 is a again; a lost or doubled byte
    // shifts the rest and shows.
    for (std::size_t index = 0; index < text.size(); ++index)
        text[index] = static_cast<char>('a' + index % 23);
    return text;
}

TEST(ArchiveReadStream, HandsOverTheWholeFileAroundPieceBoundaries)
{
    for (const qint64 size : {qint64{0}, qint64{1}, piece - 1, piece, piece + 1, 3 * piece + 5}) {
        SCOPED_TRACE(size);
        TemporaryDirectory dir;
        const auto path = dir.file("file.json");
        writeFile(path, patterned(size));
        // The cap equals the file's size here, so it is inclusive, down to an empty file with a
        // cap of 0.
        auto stream = ArchiveReadStream::open(qpath(path), size);
        ASSERT_TRUE(stream.has_value());
        EXPECT_EQ(streamed(*stream), patterned(size));
    }
}

TEST(ArchiveReadStream, KeepsTheCapAndFindsNothingWhereNothingIs)
{
    TemporaryDirectory dir;
    const auto path = dir.file("file.json");
    writeFile(path, patterned(piece + 1));
    EXPECT_TRUE(ArchiveReadStream::open(qpath(path), piece + 1).has_value());
    // A file of piece + 1 bytes against a cap of piece is a failure, while a missing file below is
    // an empty result.
    EXPECT_EQ(archiveFailure([&] { ArchiveReadStream::open(qpath(path), piece); }), Case::unsafePath);

    EXPECT_FALSE(ArchiveReadStream::open(qpath(dir.file("missing.json")), DurableArchiveWriter::maximumSize)
                     .has_value());
    EXPECT_FALSE(
        ArchiveReadStream::open(qpath(dir.file("missing/file.json")), DurableArchiveWriter::maximumSize)
            .has_value());
    EXPECT_FALSE(exists(dir.file("missing")));
}

// A file changed after its first piece was handed over is refused once its end is read, as a
// whole read refuses it.
TEST(ArchiveReadStream, RefusesAFileChangedWhileItIsRead)
{
    struct Row
    {
        const char* name;
        std::function<void(const std::string& path)> change;
        Case failure;
    };
    const Row rows[] = {
        {"grown",
         [](const std::string& path) {
             const int file = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
             ASSERT_GE(file, 0);
             ASSERT_EQ(::write(file, "x", 1), 1);
             ::close(file);
         },
         Case::changed},
        {"cut short", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), piece + 3), 0); },
         Case::changed},
        {"touched",
         [](const std::string& path) {
             // Leaves the access time alone and moves the modification time, while size and
             // content stay as they were.
             const timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         },
         Case::changed},
        {"replaced",
         [](const std::string& path) {
             // The file the stream opened is not written to; the path now names another one, hence
             // the different failure.
             writeFile(path + ".new", "new");
             ASSERT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
         },
         Case::unsafePath},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory dir;
        const auto path = dir.file("file.json");
        // More than two pieces, so content is still unread after the first, and cutting at piece +
        // 3 lands inside the second.
        writeFile(path, patterned(2 * piece + 10));
        auto stream = ArchiveReadStream::open(qpath(path), DurableArchiveWriter::maximumSize);
        ASSERT_TRUE(stream.has_value());
        EXPECT_EQ(stream->next().size(), ArchiveReadStream::pieceSize);
        row.change(path);
        // No other call on the stream follows the change, so finish itself has to notice it.
        EXPECT_EQ(archiveFailure([&] { stream->finish(); }), row.failure);
    }
}

} // namespace

} // namespace archiveReadStreamTest

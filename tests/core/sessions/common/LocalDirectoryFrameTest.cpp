/*
 * Checks how local session files are validated, listed, read, dated and identified, and how what
 * goes wrong is reduced to one reason. Most tests lay out real files in a temporary directory and
 * pass their paths to the static functions of LocalDirectoryFiles. failureOf turns a thrown
 * LocalDirectoryError into its case, and std::nullopt means that nothing was thrown. The last
 * tests leave the file system aside and cover the ranking, classification and naming of the cases
 * themselves.
 */
#include "../SessionsTestSupport.h"
#include "core/json/JsonDecodeError.h"
#include "core/sessions/common/LocalDirectoryFailures.h"
#include "core/sessions/common/LocalDirectoryFiles.h"
#include "core/sessions/common/NativePath.h"

#include <QFile>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <system_error>

namespace ferrolune::localDirectoryFrameTest {
using namespace Qt::StringLiterals;

namespace {

using Case = LocalDirectoryError::Case;
using test::failureOf;
using test::qs;
using Files = LocalDirectoryFiles;

TEST(LocalDirectoryFrame, RefusesALinkAnywhereOnThePath)
{
    test::TemporaryDirectory root;
    std::filesystem::create_directories(root.file("real/sub"));
    test::writeFile(root.file("real/sub/file.jsonl"), "{}\n");
    std::filesystem::create_directory_symlink(root.file("real"), root.file("linked"));
    std::filesystem::create_symlink(root.file("real/sub/file.jsonl"), root.file("real/sub/leaf.jsonl"));

    struct Row
    {
        std::string path;
        bool directory;
    };
    // The first four rows meet a link at the end of the path or in its middle. The last two hold
    // no link but ask for the wrong kind, a file as a directory and a directory as a file, and are
    // refused with the same case.
    for (const Row& row :
         {Row{"linked", true}, Row{"linked/sub", true}, Row{"linked/sub/file.jsonl", false},
          Row{"real/sub/leaf.jsonl", false}, Row{"real/sub/file.jsonl", true}, Row{"real/sub", false}}) {
        EXPECT_EQ(failureOf([&] { Files::validate(qs(root.file(row.path)), row.directory); }),
                  Case::unsafePath)
            << row.path;
    }
    // A "." component is no link and does not make the path unsafe.
    EXPECT_EQ(failureOf([&] { Files::validate(qs(root.file("real/sub/./file.jsonl")), false); }),
              std::nullopt);
    EXPECT_EQ(failureOf([&] { Files::readFile(qs(root.file("real/sub/leaf.jsonl")), 100, false); }),
              Case::unsafePath);
    // A path that does not exist is a failed read, not an unsafe path, so callers can tell the two
    // apart.
    EXPECT_EQ(failureOf([&] { Files::validate(qs(root.file("missing")), true); }), Case::readFailed);
    // The link leads to a real directory, yet the answer is false: the entry itself is judged, not
    // its target.
    EXPECT_FALSE(Files::isDirectory(qs(root.file("linked"))));
    EXPECT_TRUE(Files::isDirectory(qs(root.file("real"))));
}

TEST(LocalDirectoryFrame, ListsAtMostTheLimitSortedAndSkipsHiddenEntries)
{
    test::TemporaryDirectory root;
    // One entry more than the limit of 200. The names run from entry-1000 down to entry-800, so
    // creation order is not sorted order, and as text entry-1000 comes before entry-800.
    for (int index = 0; index < 201; ++index)
        test::writeFile(root.file("entry-" + std::to_string(1000 - index)), "");
    for (int index = 0; index < 5; ++index)
        test::writeFile(root.file(".hidden-" + std::to_string(index)), "");

    bool limited = false;
    const QStringList listed = Files::children(qs(root.path()), 200, limited);
    EXPECT_TRUE(limited);
    ASSERT_EQ(listed.size(), 200);
    EXPECT_TRUE(std::is_sorted(listed.cbegin(), listed.cend()));
    for (const QString& entry : listed)
        EXPECT_FALSE(entry.section(u'/', -1).startsWith(u'.'));

    // With room for every visible entry the flag is left as it was, in both states.
    for (const bool before : {false, true}) {
        // A listing that fits does not clear the flag, so one flag can gather the answer over
        // several listings.
        limited = before;
        EXPECT_EQ(Files::children(qs(root.path()), 201, limited).size(), 201);
        EXPECT_EQ(limited, before);
    }
}

// Builds text of exactly size bytes in lines of 100, newline included. The last line is left open
// unless size is a multiple of 100: 131072 bytes give 1310 full lines and 72 bytes without a
// newline.
std::string lines(char fill, std::size_t size)
{
    std::string text(size, fill);
    for (std::size_t index = 99; index < size; index += 100)
        text[index] = '\n';
    return text;
}

TEST(LocalDirectoryFrame, KeepsFileNamesAsTheirBytes)
{
    // Names that are no UTF-8, or begin with a byte-order mark, must reach the system as they were listed.
    const std::vector<std::string> names{"p\xff",        "\xef\xbb\xbfproj", "caf\xc3\xa9", "\xed\xa0\x80x",
                                         "\xc0\xafover", "\xf0\x9f\x98\x80", "a\x80\xfe"};
    test::TemporaryDirectory root;
    for (const std::string& name : names) {
        // The round trip must give back the same bytes, even for a stray 0xff, an overlong form or
        // an encoded surrogate, which an ordinary UTF-8 conversion would replace and so lose the
        // file.
        const QString path = pathFromNative(name.c_str());
        EXPECT_EQ(nativePath(path).toStdString(), name);
        test::writeFile(root.file(name), "x");
    }
    EXPECT_EQ(pathFromNative("\xef\xbb\xbfproj"), u"\uFEFFproj"_s);
    // The display form puts U+FFFD in place of the undecodable byte. That cannot be turned back,
    // so it is for showing and not for opening files.
    EXPECT_EQ(displayPath(pathFromNative("p\xff")), u"p\uFFFD"_s);

    bool limited = false;
    const QStringList listed = Files::children(qs(root.path()), 100, limited);
    ASSERT_EQ(listed.size(), static_cast<qsizetype>(names.size()));
    // Opening each file by its listed path proves that the listing kept the bytes as well.
    for (const QString& path : listed)
        EXPECT_EQ(Files::readFile(path, 10, false), "x") << nativePath(path).toStdString();
}

TEST(LocalDirectoryFrame, ReadsWholeFilesUpToTheLimitAndSamplesWholeLinesBeyondIt)
{
    test::TemporaryDirectory root;
    const std::string exact = lines('a', 131072);
    std::string over = lines('b', 131073);
    test::writeFile(root.file("exact.jsonl"), exact);
    test::writeFile(root.file("over.jsonl"), over);
    // The first line is longer than the whole limit, so the first half of the sample holds no line
    // end and the second half starts inside that same line.
    test::writeFile(root.file("flat.jsonl"), std::string(131073, 'c') + "\ntail\n");

    // A file of exactly the limit is returned whole, with or without sampling. One byte more is
    // refused as unsupportedFormat when sampling is off.
    EXPECT_EQ(Files::readFile(qs(root.file("exact.jsonl")), 131072, false).toStdString(), exact);
    EXPECT_EQ(Files::readFile(qs(root.file("exact.jsonl")), 131072, true).toStdString(), exact);
    EXPECT_EQ(failureOf([&] { Files::readFile(qs(root.file("over.jsonl")), 131072, false); }),
              Case::unsupportedFormat);

    // The sample takes half the limit from each end and cuts both parts back to whole lines. The
    // head keeps 65500 of its 65536 bytes; the tail starts at offset 65537 and drops 63 bytes up
    // to the next newline. The line from 65500 to 65599 crosses the cut and is lost entirely, so
    // 130973 of 131073 bytes remain.
    const std::string head = over.substr(0, 65536);
    const std::string tail = over.substr(over.size() - 65536);
    const std::string expected = head.substr(0, head.rfind('\n') + 1) + tail.substr(tail.find('\n') + 1);
    const QByteArray sampled = Files::readFile(qs(root.file("over.jsonl")), 131072, true);
    EXPECT_EQ(sampled.toStdString(), expected);

    // No newline in the first half: nothing from the start, the whole lines of the end.
    const QByteArray flat = Files::readFile(qs(root.file("flat.jsonl")), 131072, true);
    EXPECT_EQ(flat.toStdString(), "tail\n");
}

TEST(LocalDirectoryFrame, RefusesAFifoWithoutOpeningIt)
{
    test::TemporaryDirectory root;
    ASSERT_EQ(::mkfifo(root.file("pipe.jsonl").c_str(), 0600), 0);
    // A plain open of a FIFO for reading waits until a writer comes, so the kind of file has to be
    // settled first or this test would hang. Both reading and dating the file must refuse it.
    EXPECT_EQ(failureOf([&] { Files::readFile(qs(root.file("pipe.jsonl")), 1024, true); }), Case::unsafePath);
    EXPECT_EQ(failureOf([&] { Files::updatedAt(qs(root.file("pipe.jsonl")), 0); }), Case::unsafePath);
}

TEST(LocalDirectoryFrame, RefusesAnUnreadableFileAsAccessDenied)
{
    test::TemporaryDirectory root;
    test::writeFile(root.file("secret.jsonl"), "{}\n");
    test::handToUnprivileged(root.path());
    ASSERT_EQ(::chmod(root.file("secret.jsonl").c_str(), 0), 0);
    // Mode 0 does not stop root, so the read has to run as an unprivileged user for the refusal to
    // show.
    test::runUnprivileged([&] {
        EXPECT_EQ(failureOf([&] { Files::readFile(qs(root.file("secret.jsonl")), 1024, false); }),
                  Case::accessDenied);
    });
}

TEST(LocalDirectoryFrame, IdentifiesAFileByItsStandardizedPath)
{
    const AgentProvider claude(u"claude"_s);
    // The id is the provider's name followed by 32 hex digits drawn from the path. The value is
    // pinned because any change to that derivation would give known sessions new ids.
    EXPECT_EQ(Files::identifier(
                  claude,
                  u"/Users/dev/.claude/projects/-Users-dev-app/0f8fad5b-d9cb-469f-a165-70867728950e.jsonl"_s),
              u"local-directory:claude:a2e758bff4f900756c13ce234bcf58dd"_s);
    // Spellings of one path share an id once "." is removed, while another directory or another
    // provider gives a different one.
    EXPECT_EQ(Files::identifier(claude, u"/a/./b.jsonl"_s), Files::identifier(claude, u"/a/b.jsonl"_s));
    EXPECT_NE(Files::identifier(claude, u"/a/b.jsonl"_s), Files::identifier(claude, u"/link/b.jsonl"_s));
    EXPECT_NE(Files::identifier(claude, u"/a/b.jsonl"_s),
              Files::identifier(AgentProvider(u"qoder"_s), u"/a/b.jsonl"_s));
}

TEST(LocalDirectoryFrame, CleansTitles)
{
    const QString fiveHundred(500, u'x');
    struct Row
    {
        std::optional<QString> text;
        std::optional<QString> expected;
    };
    // White space at the ends is trimmed before the characters are checked, so the trailing
    // newline is accepted while a tab inside refuses the whole title. An overlong title is
    // refused, not cut. The last row is 2000 UTF-16 units long, four for each flag, and still
    // counts as 500.
    for (const Row& row : {
             Row{std::nullopt, std::nullopt},
             Row{u"  Fix the parser \n"_s, u"Fix the parser"_s},
             Row{u"Fix\tthe parser"_s, std::nullopt},
             Row{u"zero\u200Dwidth"_s, std::nullopt},
             Row{u""_s, std::nullopt},
             Row{u" \n "_s, std::nullopt},
             Row{fiveHundred, fiveHundred},
             Row{fiveHundred + u'y', std::nullopt},
             // Counted as the user sees them: 500 flags of two scalars each.
             Row{QString(u"🇨🇳"_s).repeated(500), QString(u"🇨🇳"_s).repeated(500)},
         })
        EXPECT_EQ(Files::label(row.text), row.expected)
            << row.text.value_or(u"(none)"_s).left(20).toStdString();
}

TEST(LocalDirectoryFrame, AcceptsModificationTimesUpToFiveMinutesAhead)
{
    test::TemporaryDirectory root;
    const std::string file = root.file("session.jsonl");
    test::writeFile(file, "{}\n");
    // A fixed present, handed to updatedAt, keeps the edges of the tolerance exact: 299 seconds
    // ahead passes and 301 does not. Zero and negative times are refused although they lie in the
    // past.
    const double nowUnix = 1'800'000'000;
    const Instant now = instantFromUnix(nowUnix);
    struct Row
    {
        double modified;
        bool accepted;
    };
    for (const Row& row : {Row{nowUnix - 3600, true}, Row{nowUnix + 299, true}, Row{nowUnix + 301, false},
                           Row{0, false}, Row{-10, false}}) {
        test::setModified(file, row.modified);
        if (row.accepted)
            EXPECT_DOUBLE_EQ(Files::updatedAt(qs(file), now), instantFromUnix(row.modified)) << row.modified;
        else
            EXPECT_EQ(failureOf([&] { Files::updatedAt(qs(file), now); }), Case::invalidSessionMetadata)
                << row.modified;
    }
}

TEST(LocalDirectoryFrame, ReportsTheWeightiestFailure)
{
    struct Row
    {
        QSet<Case> cases;
        std::optional<Case> reason;
    };
    // The rows fix part of a ranking: unsafePath outweighs accessDenied and readFailed, each of
    // which outweighs invalidSessionMetadata, which in turn outweighs unsupportedFormat. The
    // answer does not depend on order, as the cases form a set.
    for (const Row& row : {
             // No file failed: the files held no conversation, which fails no read.
             Row{{}, std::nullopt},
             Row{{Case::invalidSessionMetadata, Case::accessDenied}, Case::accessDenied},
             Row{{Case::accessDenied, Case::unsafePath, Case::readFailed}, Case::unsafePath},
             Row{{Case::invalidSessionMetadata, Case::readFailed}, Case::readFailed},
             Row{{Case::unsupportedFormat, Case::invalidSessionMetadata}, Case::invalidSessionMetadata},
             // Files failed, for reasons that say nothing of their format.
             Row{{Case::missingData, Case::invalidArchive, Case::unsupportedDatabaseLocation},
                 Case::readFailed},
         }) {
        EXPECT_EQ(LocalDirectoryFailures{row.cases}.reason(), row.reason);
        // raise must agree with reason, and has to return without throwing when there is none.
        EXPECT_EQ(failureOf([&] { LocalDirectoryFailures{row.cases}.raise(); }), row.reason);
    }
}

TEST(LocalDirectoryFrame, ClassifiesErrors)
{
    struct Row
    {
        // An exception_ptr can hold a value of any thrown type, which lets the table include a
        // plain int beside the exception classes.
        std::exception_ptr error;
        Case expected;
    };
    // Of the system errors only EACCES and EPERM count as denied access here. ELOOP ends as
    // readFailed, not as unsafePath, so a link is reported as unsafe only where the code raises
    // that case itself. Unknown exceptions, even the int 42, fall back to readFailed.
    for (const Row& row : {
             Row{std::make_exception_ptr(LocalDirectoryError(Case::unsafePath)), Case::unsafePath},
             Row{std::make_exception_ptr(JsonDecodeError(JsonDecodeError::Kind::malformed)),
                 Case::invalidSessionMetadata},
             Row{std::make_exception_ptr(std::system_error(EACCES, std::generic_category())),
                 Case::accessDenied},
             Row{std::make_exception_ptr(std::system_error(EPERM, std::generic_category())),
                 Case::accessDenied},
             Row{std::make_exception_ptr(std::system_error(ENOENT, std::generic_category())),
                 Case::readFailed},
             Row{std::make_exception_ptr(std::system_error(ELOOP, std::generic_category())),
                 Case::readFailed},
             Row{std::make_exception_ptr(std::runtime_error("other")), Case::readFailed},
             Row{std::make_exception_ptr(42), Case::readFailed},
         })
        EXPECT_EQ(LocalDirectoryError::classify(row.error), row.expected);
}

TEST(LocalDirectoryFrame, NamesItsCasesAndTellsTheUser)
{
    // In the order of the enum's values, because the loop below uses the value as an index. The
    // size check comes first, so a new case without a name stops the test before the array is read
    // past its end.
    const std::string_view names[] = {
        "missingData", "accessDenied",   "unsupportedFormat", "invalidSessionMetadata",
        "unsafePath",  "invalidArchive", "readFailed",        "unsupportedDatabaseLocation"};
    ASSERT_EQ(allCases<Case>().size(), std::size(names));
    for (const Case reason : allCases<Case>()) {
        const LocalDirectoryError error(reason);
        EXPECT_EQ(error.what(), names[static_cast<std::size_t>(reason)]);
        EXPECT_EQ(enumFromRawValue<Case>(std::string_view(error.what())), reason);
        EXPECT_FALSE(error.message().isEmpty());
    }
    // Names are matched with regard to case. The default view on the next line has a null pointer
    // and no length, and must simply find nothing.
    EXPECT_EQ(enumFromRawValue<Case>(std::string_view("MissingData")), std::nullopt);
    EXPECT_EQ(enumFromRawValue<Case>(std::string_view()), std::nullopt);
}

} // namespace
} // namespace ferrolune::localDirectoryFrameTest

/*
 * Checks how DeepSeekHarnessCache turns JSON files on disk into a session projection or a set of
 * archived session IDs. The fixture writes each text into a temporary directory and hands its path
 * to the reader, so file size, links and JSON shape are tested together. String builders at the
 * top produce the nested rows and catalog chains. The cases separate three outcomes: a bad row
 * costs only itself, a bad file gives no projection, and an oversized projection file throws. The
 * archive reader answers the same kinds of trouble with an empty set.
 */
#include "core/sessions/harness/DeepSeekHarnessCache.h"

#include "../SessionsTestSupport.h"
#include "core/json/JsonDecodeError.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace ferrolune::deepSeekHarnessCacheTest {
using namespace Qt::StringLiterals;

namespace {

using Case = LocalDirectoryError::Case;
using test::failureOf;
using test::qs;
using Cache = DeepSeekHarnessCache;

// The three closing braces end rows, record and the file object, so `rows` must be the bare
// members without braces of their own. nestedChain() relies on this exact ending.
std::string withRows(const std::string& rows, int version = 7)
{
    return R"({"version":)" + std::to_string(version) + R"(,"record":{"rows":{)" + rows + "}}}";
}

// A catalog row whose chain holds `chunks` chunks, each naming one child "c<n>", head first.
std::string chain(int chunks, int ver = 3)
{
    // Each pass leaves its chunk open after "previous", so the next chunk nests inside it. Two
    // chunks give {c0, previous: {c1, previous: null}}, and the two braces appended after the loop
    // belong to the chunks.
    std::string json = R"("subagentCatalog":{"ver":)" + std::to_string(ver) + R"(,"val":{"head":)";
    for (int chunk = 0; chunk < chunks; ++chunk)
        json += R"({"values":[{"childId":"c)" + std::to_string(chunk) + R"("}],"previous":)";
    json += "null";
    json.append(static_cast<std::size_t>(chunks), '}');
    // Closes val and then the catalog row itself.
    return json + "}}";
}

class DeepSeekHarnessCacheTest : public ::testing::Test
{
protected:
    // Rewrites the same file at each call, so one test can try many contents. An unusable file
    // comes back as nullopt, while a file over the size limit throws through this helper.
    std::optional<DeepSeekHarnessProjection> project(const std::string& content) const
    {
        test::writeFile(m_root.file("cache.json"), content);
        return Cache::projection(qs(m_root.file("cache.json")));
    }

    // Uses a file name of its own, but otherwise works as project() does. No content is expected
    // to throw here.
    QSet<QString> archived(const std::string& content) const
    {
        test::writeFile(m_root.file("workspace.json"), content);
        return Cache::archivedSessions(qs(m_root.file("workspace.json")));
    }

    test::TemporaryDirectory m_root;
};

TEST_F(DeepSeekHarnessCacheTest, ValidIdentifiers)
{
    // Accepted are ASCII letters, digits, hyphen and underscore, up to a length of 256.
    for (const QString& id : {u"s1"_s, u"session-AbC_9-z"_s, QString(256, u'a')})
        EXPECT_TRUE(Cache::validID(id)) << id.left(20).toStdString();
    // Being a letter or digit in Unicode is not enough: an accented letter, a combining accent and
    // an Arabic-Indic digit are all refused. So are the empty string and a length of 257. The
    // message shows 20 characters at most, to keep the long case readable.
    for (const QString& id : {u""_s, u"a/b"_s, u"a.b"_s, u"x y"_s, u"\u00fcn\u00efcode"_s, u"e\u0301"_s,
                              u"\u0661"_s, QString(257, u'a')})
        EXPECT_FALSE(Cache::validID(id)) << id.left(20).toStdString();
}

TEST_F(DeepSeekHarnessCacheTest, VersionsGateEverythingButTheTitle)
{
    // Projections are compared as a whole, so an expected value with one field set also proves
    // that the other fields stayed at their defaults.
    DeepSeekHarnessProjection cwdOnly;
    cwdOnly.cwd = u"/Users/me/app"_s;
    DeepSeekHarnessProjection titleOnly;
    titleOnly.title = u"Fix login"_s;
    DeepSeekHarnessProjection created;
    // The cache stores milliseconds and the projection holds an instant: 1700000000000 in the file
    // must equal 1700000000 seconds here.
    created.createdAt = instantFromUnix(1'700'000'000);
    struct Row
    {
        std::string json;
        DeepSeekHarnessProjection expected;
    };
    // The title survives file version 6, but the directory is dropped at version 8. Within version
    // 7, a formatVersion of 4 or none lets the directory through and 5 does not. A creation time
    // of zero or below counts as absent.
    for (const Row& row : {
             Row{R"({"version":7,"record":{}})", {}},
             Row{withRows(R"("title":{"ver":1,"val":"Fix login"})", 6), titleOnly},
             Row{R"({"version":7,"record":{"identity":{"formatVersion":5,"cwd":"/Users/me/app"}}})", {}},
             Row{R"({"version":7,"record":{"identity":{"formatVersion":4,"cwd":"/Users/me/app"}}})", cwdOnly},
             Row{R"({"version":7,"record":{"identity":{"cwd":"/Users/me/app"}}})", cwdOnly},
             Row{R"({"version":8,"record":{"identity":{"cwd":"/Users/me/app"}}})", {}},
             Row{R"({"version":7,"record":{"identity":{"createdAt":1700000000000}}})", created},
             Row{R"({"version":7,"record":{"identity":{"createdAt":0}}})", {}},
             Row{R"({"version":7,"record":{"identity":{"createdAt":-5}}})", {}},
         })
        EXPECT_EQ(project(row.json), row.expected) << row.json;
}

TEST_F(DeepSeekHarnessCacheTest, AMalformedRowLeavesTheOthersUsable)
{
    const std::string list =
        R"("sessionListMetadata":{"ver":1,"val":{"blank":true,"lastPromptAt":1700000000000}})";
    // The broken titles are a row of another version, a row without a value, a row that is no
    // object and a null value. The valid list row follows each of them and must still be read.
    for (const std::string title : {R"("title":{"ver":2,"val":"x"})", R"("title":{"ver":1})",
                                    R"("title":"x")", R"("title":{"ver":1,"val":null})"}) {
        // value() throws if the file was refused as a whole, so this line also checks that a bad
        // title does not spoil the file.
        const DeepSeekHarnessProjection projection = project(withRows(title + "," + list)).value();
        EXPECT_FALSE(projection.title.has_value()) << title;
        EXPECT_TRUE(projection.blank) << title;
        EXPECT_EQ(projection.lastPromptAt, instantFromUnix(1'700'000'000)) << title;
    }
    struct Row
    {
        std::string row;
        bool blank;
    };
    // Blank needs both row version 1 and a JSON true. A missing member, version 2 or the string
    // "yes" reads as false without failing the file.
    for (const Row& row : {Row{R"("sessionListMetadata":{"ver":1,"val":{"blank":true}})", true},
                           Row{R"("sessionListMetadata":{"ver":1,"val":{}})", false},
                           Row{R"("sessionListMetadata":{"ver":2,"val":{"blank":true}})", false},
                           Row{R"("sessionListMetadata":{"ver":1,"val":{"blank":"yes"}})", false}})
        EXPECT_EQ(project(withRows(row.row)).value().blank, row.blank) << row.row;

    // One malformed chunk makes the whole catalog unusable, nothing else.
    const DeepSeekHarnessProjection broken =
        project(
            withRows(
                R"("title":{"ver":1,"val":"kept"},"subagentCatalog":{"ver":3,"val":{"head":{"values":[{"childId":"a"}],)"
                R"("previous":{"values":[{"childId":7}]}}}})"))
            .value();
    // The first chunk names a valid child "a", but the number 7 in the second one discards that
    // child too. The title beside the catalog is kept.
    EXPECT_EQ(broken.title, u"kept"_s);
    EXPECT_TRUE(broken.childIDs.isEmpty());
}

TEST_F(DeepSeekHarnessCacheTest, WholeFileFailures)
{
    // Unlike a bad row, these faults lie in the frame of the file: a wrong type in identity, a
    // missing or textual version, a missing record, rows given as an array, and cut-off JSON.
    for (const std::string& json :
         {std::string(R"({"version":7,"record":{"identity":{"cwd":5}}})"), std::string(R"({"record":{}})"),
          std::string(R"({"version":7})"), std::string(R"({"version":"7","record":{}})"),
          std::string(R"({"version":7,"record":{"rows":[]}})"), std::string("{")})
        EXPECT_EQ(project(json), std::nullopt) << json;

    // Trailing spaces keep the JSON valid, so only the size changes. Exactly 1,048,576 bytes are
    // still read, and one byte more throws instead of giving nullopt.
    std::string exact = R"({"version":7,"record":{}})";
    exact.resize(1'048'576, ' ');
    EXPECT_EQ(project(exact), DeepSeekHarnessProjection{});
    exact.push_back(' ');
    EXPECT_EQ(failureOf([&] { project(exact); }), Case::unsupportedFormat);
}

TEST_F(DeepSeekHarnessCacheTest, CatalogChildrenComeFromTheFirstChunks)
{
    struct Row
    {
        int chunks;
        int ver;
        qsizetype children;
    };
    // Row versions 3 and 6 are read, while 1, 4 and 5 yield no children. At most 128 children are
    // taken here, so chains of 130 and 400 chunks both stop there.
    for (const Row& row : {Row{2, 3, 2}, Row{2, 6, 2}, Row{2, 1, 0}, Row{2, 4, 0}, Row{2, 5, 0},
                           Row{128, 3, 128}, Row{130, 3, 128}, Row{400, 6, 128}}) {
        const DeepSeekHarnessProjection projection = project(withRows(chain(row.chunks, row.ver))).value();
        EXPECT_EQ(projection.childIDs.size(), row.children) << row.chunks << " chunks, ver " << row.ver;
        if (row.children > 0) {
            // With 128 children the last must be c127, which shows that the chain is read from its
            // head and that the cap drops the tail.
            EXPECT_EQ(projection.childIDs.last(), u"c"_s + QString::number(row.children - 1));
        }
    }

    const DeepSeekHarnessProjection filtered =
        project(
            withRows(
                R"("subagentCatalog":{"ver":3,"val":{"head":{"values":[{"childId":"a/b"},{"childId":""},)"
                R"({"childId":"x y"},{"childId":"session-AbC_9-z"},{},{"childId":"session-AbC_9-z"}]}}})"))
            .value();
    // Invalid IDs and an entry without an ID are dropped one by one, without spoiling their chunk.
    // Repeated IDs are kept, so callers must cope with duplicates.
    EXPECT_EQ(filtered.childIDs, (QStringList{u"session-AbC_9-z"_s, u"session-AbC_9-z"_s}));
}

// A titled file whose catalog chain nests `levels` empty chunks.
std::string nestedChain(std::size_t levels)
{
    // This opening is 12 bytes and its closing brace adds one, which makes 13 bytes for each
    // level.
    const std::string open = R"({"previous":)";
    std::string file =
        withRows(R"("title":{"ver":1,"val":"deep"},"subagentCatalog":{"ver":3,"val":{"head":)");
    // Cuts off the three braces withRows() added, so that the chain can be written where head's
    // value belongs. The five braces at the end then close val, the row, rows, record and the
    // file.
    file.resize(file.size() - 3);
    file.reserve(file.size() + levels * (open.size() + 1) + 16);
    for (std::size_t level = 0; level < levels; ++level)
        file += open;
    file += "null";
    file.append(levels, '}');
    return file + "}}}}}";
}

TEST_F(DeepSeekHarnessCacheTest, ADeeplyNestedChainIsBoundedWork)
{
    // 300 levels exceed the 128 children a catalog may give, yet the title beside the chain must
    // stay readable.
    EXPECT_EQ(project(nestedChain(300)).value().title, u"deep"_s);
    // As deep as a 1 MiB file can nest: refused as a whole, never followed by recursion.
    const std::size_t levels = (1'048'576 - nestedChain(0).size()) / 13;
    // The division by 13 rounds down, so the file stays within the size limit. Without this check
    // the refusal below could come from the size, which would throw, and not from the depth.
    ASSERT_LE(nestedChain(levels).size(), 1'048'576u);
    EXPECT_EQ(project(nestedChain(levels)), std::nullopt);
}

TEST_F(DeepSeekHarnessCacheTest, ArchivedSessionsNeverFail)
{
    struct Row
    {
        std::string json;
        QSet<QString> expected;
    };
    // One entry of the wrong type, the number 7, empties the whole set, while texts that are no
    // valid ID are dropped alone. Unknown members beside "global" do no harm.
    for (const Row& row : {
             Row{"{}", {}},
             Row{R"({"global":null})", {}},
             Row{R"({"global":{}})", {}},
             Row{R"({"global":{"archivedSessionIds":null}})", {}},
             Row{R"({"global":{"archivedSessionIds":["s1","s1","bad id","",7]}})", {}},
             Row{R"({"global":{"archivedSessionIds":["s1","s1","bad id",""]}})", {u"s1"_s}},
             Row{R"({"global":{"archivedSessionIds":["a-b_c"]},"other":{"anything":[1,2]}})", {u"a-b_c"_s}},
             Row{R"({"global":"x"})", {}},
             Row{"not json", {}},
         })
        EXPECT_EQ(archived(row.json), row.expected) << row.json;

    // The size limit is the same as for a projection, but one byte over it gives an empty set and
    // no exception.
    std::string exact = R"({"global":{"archivedSessionIds":["s1"]}})";
    exact.resize(1'048'576, ' ');
    EXPECT_EQ(archived(exact), QSet<QString>{u"s1"_s});
    exact.push_back(' ');
    EXPECT_TRUE(archived(exact).isEmpty());

    EXPECT_TRUE(Cache::archivedSessions(qs(m_root.file("missing.json"))).isEmpty());
    test::writeFile(m_root.file("real.json"), R"({"global":{"archivedSessionIds":["s1"]}})");
    // The link leads to a valid file that archives s1, so a reader that followed it would return
    // s1 and fail the test.
    std::filesystem::create_symlink(m_root.file("real.json"), m_root.file("linked.json"));
    std::filesystem::create_directories(m_root.file("folder.json"));
    EXPECT_TRUE(Cache::archivedSessions(qs(m_root.file("linked.json"))).isEmpty());
    EXPECT_TRUE(Cache::archivedSessions(qs(m_root.file("folder.json"))).isEmpty());
    std::filesystem::create_symlink(m_root.file("nowhere.json"), m_root.file("dangling.json"));
    EXPECT_TRUE(Cache::archivedSessions(qs(m_root.file("dangling.json"))).isEmpty());
}

} // namespace
} // namespace ferrolune::deepSeekHarnessCacheTest

/*
 * Checks a repository that keeps one small value as a JSON file, using a Commands value that holds
 * a list of names. A load returns the file's value, or the given default when there is no file,
 * and is what permits later saves. Tests run each call through toolFailure to get the error's
 * case, then look at the file itself to see that a refused save changed nothing. Unlike a file
 * changed after loading, which a reload settles, an unreadable file keeps saves refused.
 */
#include "core/storage/LuneLocalToolRepository.h"

#include "core/json/JsonRecord.h"
#include "tests/core/storage/ScopedLanguage.h"
#include "tests/core/storage/StorageTestSupport.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace ferrolune {
// Stands in this namespace because GoogleTest looks for the printer in the namespace of the
// printed type.
inline void PrintTo(LuneLocalToolError::Case kind, std::ostream* out)
{
    *out << LuneLocalToolError(kind).what();
}
} // namespace ferrolune

namespace luneLocalToolRepositoryTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;
using ToolCase = LuneLocalToolError::Case;

namespace {

struct Commands
{
    QStringList names;

    // Self is deduced, so one list of fields serves both a const value and one that is being
    // filled.
    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("names", self.names);
    }
    friend bool operator==(const Commands&, const Commands&) = default;
};

using Repository = LuneLocalToolRepository<Commands>;

// Gives nullopt when the body returns normally; exceptions of other types pass through and fail
// the test.
template <typename Body> std::optional<ToolCase> toolFailure(Body&& body)
{
    try {
        body();
    } catch (const LuneLocalToolError& error) {
        return error.reason();
    }
    return std::nullopt;
}

const Commands fallback{{u"default"_s}};

TEST(LuneLocalToolRepository, MissingFileGivesTheDefaultAndASaveCreatesIt)
{
    TemporaryDirectory dir;
    const auto path = dir.file("tools/quick-actions.json");
    Repository repository(qpath(path));
    EXPECT_EQ(repository.load(fallback), fallback);

    // Allowed because the load above succeeded, even though it found no file.
    repository.save(Commands{{u"build"_s}});
    EXPECT_EQ(readFile(path), R"({"names":["build"]})");
    EXPECT_EQ(statusOf(dir.file("tools")).st_mode & 07777, 0700u);
    EXPECT_EQ(Repository(qpath(path)).load(fallback), Commands{{u"build"_s}});
}

TEST(LuneLocalToolRepository, AFileItCannotReadIsKeptAndSavesStayRefused)
{
    struct Row
    {
        const char* name;
        std::function<void(const TemporaryDirectory&)> setup;
        // The file whose content must survive, relative to the row's directory; null skips that
        // comparison.
        const char* readAs;
    };
    const Row rows[] = {
        {"2,000,001 bytes", [](const auto& dir) { writeFile(dir.file("f.json"), std::string(2000001, ' ')); },
         nullptr},
        {"not decodable", [](const auto& dir) { writeFile(dir.file("f.json"), R"({"names": "x"})"); },
         "f.json"},
        {"link in place of the file",
         [](const auto& dir) {
             // The target holds valid content, so the refusal can only come from the link. The
             // same goes for the linked directory below.
             writeFile(dir.file("real.json"), R"({"names":[]})");
             ASSERT_EQ(::symlink(dir.file("real.json").c_str(), dir.file("f.json").c_str()), 0);
         },
         "real.json"},
        {"link as a parent directory",
         [](const auto& dir) {
             ASSERT_EQ(::mkdir(dir.file("real").c_str(), 0700), 0);
             writeFile(dir.file("real/f.json"), R"({"names":[]})");
             ASSERT_EQ(::symlink(dir.file("real").c_str(), dir.file("linked").c_str()), 0);
         },
         "real/f.json"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory dir;
        row.setup(dir);
        // The row's name selects the path: only a name beginning with "link as" goes through the
        // linked directory, so renaming that row changes what it tests.
        const auto path =
            std::string(row.name).starts_with("link as") ? dir.file("linked/f.json") : dir.file("f.json");
        const auto kept = row.readAs ? readFile(dir.file(row.readAs)) : "";
        Repository repository(qpath(path));

        EXPECT_EQ(toolFailure([&] { repository.load(fallback); }), ToolCase::invalid);
        EXPECT_EQ(toolFailure([&] { repository.save(Commands{}); }), ToolCase::invalid);
        if (row.readAs) {
            EXPECT_EQ(readFile(dir.file(row.readAs)), kept);
        }
        EXPECT_TRUE(temporariesIn(dir.path()).empty());
    }
}

TEST(LuneLocalToolRepository, SaveNeedsASuccessfulLoad)
{
    TemporaryDirectory dir;
    Repository repository(qpath(dir.file("f.json")));
    // Even with no file to lose, a save without an earlier load is refused.
    EXPECT_EQ(toolFailure([&] { repository.save(Commands{}); }), ToolCase::invalid);
    EXPECT_FALSE(exists(dir.file("f.json")));
}

TEST(LuneLocalToolRepository, AChangeOnDiskAfterLoadIsRefusedUntilReloaded)
{
    TemporaryDirectory dir;
    const auto path = dir.file("f.json");
    Repository repository(qpath(path));
    repository.load(fallback);
    repository.save(Commands{{u"mine"_s}});

    // Valid content, so that the refusal below is changed rather than invalid and the reload can
    // succeed.
    writeFile(path, R"({"names":["theirs"]})");
    EXPECT_EQ(toolFailure([&] { repository.save(Commands{{u"again"_s}}); }), ToolCase::changed);
    EXPECT_EQ(readFile(path), R"({"names":["theirs"]})");

    EXPECT_EQ(repository.load(fallback), Commands{{u"theirs"_s}});
    EXPECT_EQ(toolFailure([&] { repository.save(Commands{{u"again"_s}}); }), std::nullopt);
    // The backup holds the bytes that the last save replaced, not those of this repository's own
    // earlier save.
    EXPECT_EQ(readFile(path + ".bak"), R"({"names":["theirs"]})");
}

TEST(LuneLocalToolRepository, AValueOverTheLimitIsNotSaved)
{
    TemporaryDirectory dir;
    const auto path = dir.file("f.json");
    Repository repository(qpath(path));
    repository.load(fallback);
    repository.save(fallback);

    // {"names":["…"]} is 14 bytes around the name.
    const Commands largest{{QString(2000000 - 14, u'a')}};
    // One letter more makes 14 + 1999987 = 2000001 bytes, just over the limit. The refusal must
    // leave the file alone and not use up the right to save, since the next save, of exactly
    // 2000000 bytes, has to succeed without a reload.
    EXPECT_EQ(toolFailure([&] { repository.save(Commands{{largest.names[0] + u'a'}}); }), ToolCase::invalid);
    EXPECT_EQ(readFile(path), R"({"names":["default"]})");
    EXPECT_EQ(toolFailure([&] { repository.save(largest); }), std::nullopt);
    EXPECT_EQ(statusOf(path).st_size, 2000000);
    // Compared inside EXPECT_TRUE so that a failure does not print two values of two million
    // characters.
    EXPECT_TRUE(Repository(qpath(path)).load(fallback) == largest);
}

TEST(LuneLocalToolError, MessagesSayTheFileWasKept)
{
    // The messages are compared in Chinese, so the language is fixed until the end of the test.
    ScopedLanguage chinese(LuneLanguage::simplifiedChinese);
    EXPECT_EQ(LuneLocalToolError(ToolCase::invalid).message(), u"保存内容无效或无法读取，原文件已保留。"_s);
    EXPECT_EQ(LuneLocalToolError(ToolCase::unavailable).message(), u"未能保存，原有内容保持不变。"_s);
}

} // namespace

} // namespace luneLocalToolRepositoryTest

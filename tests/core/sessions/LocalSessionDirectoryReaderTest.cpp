#include "core/sessions/LocalSessionDirectoryReader.h"

#include "SessionsTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <utility>

namespace ferrolune::localSessionDirectoryReaderTest {
using namespace Qt::StringLiterals;

namespace {

using Case = LocalDirectoryError::Case;
using test::failureOf;
using test::qs;
using Reader = LocalSessionDirectoryReader;

TEST(LocalSessionDirectoryReader, ClampsTheSessionLimitAndRefusesOtherProviders)
{
    for (const auto& [given, stored] :
         {std::pair{-3, 1}, std::pair{0, 1}, std::pair{200, 200}, std::pair{10000, 500}})
        EXPECT_EQ(Reader(u"/nonexistent"_s, {}, given).sessionLimit(), stored);
    const Reader reader(u"/nonexistent"_s, {}, 200);
    for (const QString& id : {u"codex"_s, u"workbuddy"_s, u"trae"_s})
        EXPECT_EQ(failureOf([&] { reader.read(AgentProvider(id), 0); }), Case::unsupportedFormat);
}

TEST(LocalSessionDirectoryReader, WatchesTheDataRootsAndTheOpenCodeDatabaseFolder)
{
    const auto roots = [](const LocalSessionDirectoryReader::Environment& environment,
                          const AgentProvider& provider) {
        QStringList found = Reader(u"/nonexistent/home"_s, environment, 200).observationRoots(provider);
        found.sort();
        return found;
    };
    EXPECT_EQ(roots({}, AgentProvider::geminiCLI),
              (QStringList{u"/nonexistent/home/.cache/.gemini"_s, u"/nonexistent/home/.gemini"_s}));
    EXPECT_EQ(roots({{u"OPENCODE_DB"_s, u"/srv/db/opencode.db"_s}}, AgentProvider::openCode),
              (QStringList{u"/nonexistent/home/.local/share/opencode"_s, u"/srv/db"_s}));
    EXPECT_EQ(roots({{u"OPENCODE_DB"_s, u"nested.db"_s}}, AgentProvider::openCode),
              (QStringList{u"/nonexistent/home/.local/share/opencode"_s}));
    EXPECT_EQ(roots({{u"OPENCODE_DB"_s, u":memory:"_s}}, AgentProvider::openCode),
              (QStringList{u"/nonexistent/home/.local/share/opencode"_s}));
}

TEST(LocalSessionDirectoryReader, ResolvesALinkedHomeOnce)
{
    test::TemporaryDirectory root;
    std::filesystem::create_directories(root.file("real-home/.gemini/tmp"));
    std::filesystem::create_directory_symlink(root.file("real-home"), root.file("home"));
    const Reader reader(qs(root.file("home")), {}, 200);
    EXPECT_EQ(reader.home(), qs(root.file("real-home")));
    // Below the resolved home the link rule still applies: an empty tmp is simply no session.
    EXPECT_EQ(failureOf([&] { reader.read(AgentProvider::geminiCLI, 0); }), std::nullopt);
    // An override spelled through the linked home lands below the real one as well.
    const Reader overridden(qs(root.file("home")), {{u"GEMINI_CLI_HOME"_s, qs(root.file("home"))}}, 200);
    EXPECT_EQ(failureOf([&] { overridden.read(AgentProvider::geminiCLI, 0); }), std::nullopt);
}

} // namespace
} // namespace ferrolune::localSessionDirectoryReaderTest

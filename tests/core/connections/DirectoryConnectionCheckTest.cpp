/*
 * Builds reports from hand-made inputs and compares them with fixed text, line by line. A report
 * has three heading lines and then one line for each provider in the catalog, so tests find a
 * provider by position or through lineOf(). The last test feeds in text with line breaks and
 * separators and checks that it can add neither lines nor fields.
 */
#include "core/connections/DirectoryConnectionCheck.h"

#include "core/model/AgentCatalog.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace ferrolune::directoryConnectionCheckTest {
using namespace Qt::StringLiterals;

namespace {

// The colon belongs to the prefix, so an id that merely begins with this one does not match.
// Without a match the result is empty, which makes the callers' endsWith() and contains() checks
// fail.
QString lineOf(const QString& report, const AgentProvider& provider)
{
    for (const QString& line : report.split(u'\n')) {
        if (line.startsWith(provider.rawValue() + u": "_s))
            return line;
    }
    return {};
}

TEST(DirectoryConnectionCheckTest, WritesTheGoldenText)
{
    // The last two members, the installations and the directory states, start empty, so a provider
    // that is not inserted shows the values of a missing entry.
    DirectoryConnectionCheck::Inputs inputs{u"Debian GNU/Linux 12 (bookworm)"_s, u"1.2.0"_s, u"42"_s, {}, {}};
    AgentInstallation claude;
    claude.provider = AgentProvider::claude;
    claude.commandFound = true;
    claude.dataFound = true;
    claude.version = u"2.0.14"_s;
    claude.versionSource = AgentVersionSource::npmPackage;
    claude.versionIssue = AgentVersionIssue::none;
    claude.versionPackage = u"@anthropic-ai/claude-code"_s;
    inputs.installations.insert(AgentProvider::claude, claude);
    LocalDirectoryState state;
    state.enabled = true;
    state.connected = true;
    // The number of sessions becomes savedRows; their contents stay at their defaults.
    state.sessions.resize(3);
    state.skippedFiles = 2;
    state.limited = true;
    state.error = LocalDirectoryError(LocalDirectoryError::Case::unsupportedFormat);
    inputs.states.insert(AgentProvider::claude, state);

    const QString report = DirectoryConnectionCheck::report(inputs);
    const QStringList lines = report.split(u'\n');
    // Stops here when lines are missing, since the checks below index into the list.
    ASSERT_EQ(lines.size(), 3 + AgentCatalog::all().size());
    // A line end at the close would also give split() one more, empty entry.
    EXPECT_FALSE(report.endsWith(u'\n'));
    EXPECT_EQ(lines[0], u"Ferrolune connection check v1"_s);
    EXPECT_EQ(lines[1], u"Linux: Debian GNU/Linux 12 (bookworm)"_s);
    EXPECT_EQ(lines[2], u"app: 1.2.0 (42)"_s);
    // Nothing was inserted for codex, so this is the line of a provider without an installation or
    // a state.
    EXPECT_EQ(
        lines[3],
        u"codex: detected=false; installed=false; commandFound=false; version=unknown; appVersion=unknown; "
        "versionSource=unknown; versionIssue=metadataUnavailable; versionPackage=none; builtIn=true; "
        "directoryEnabled=false; directoryReadable=false; savedRows=0; skipped=0; limited=false; issue=none"_s);
    // An error does not hide the rest: the directory still reads as enabled and readable, with its
    // issue in the last field.
    EXPECT_EQ(
        lines[4],
        u"claude: detected=true; installed=true; commandFound=true; version=2.0.14; appVersion=unknown; "
        "versionSource=npmPackage; versionIssue=none; versionPackage=@anthropic-ai/claude-code; "
        "builtIn=true; "
        "directoryEnabled=true; directoryReadable=true; savedRows=3; skipped=2; limited=true; "
        "issue=unsupportedFormat"_s);
    // section() takes the text after "builtIn=", and its first five characters are enough to tell
    // "false" from "true;".
    EXPECT_EQ(lineOf(report, AgentProvider::doubaoWork).section(u"builtIn="_s, 1, 1).left(5), u"false"_s);
}

TEST(DirectoryConnectionCheckTest, MissingVersionsReadQA)
{
    const QString report = DirectoryConnectionCheck::report({u"Linux"_s, std::nullopt, std::nullopt, {}, {}});
    EXPECT_EQ(report.split(u'\n')[2], u"app: QA (QA)"_s);
}

TEST(DirectoryConnectionCheckTest, BlockedArchiveShowsOnEveryDirectoryLine)
{
    DirectoryConnectionCheck::Inputs inputs{u"Linux"_s, u"1"_s, u"1"_s, {}, {}};
    // Only the error is set; the state is otherwise the default one, and no installation is given.
    LocalDirectoryState blocked;
    blocked.error = LocalDirectoryError(LocalDirectoryError::Case::invalidArchive);
    inputs.states.insert(AgentProvider::cursor, blocked);
    EXPECT_TRUE(lineOf(DirectoryConnectionCheck::report(inputs), AgentProvider::cursor)
                    .endsWith(u"; issue=invalidArchive"_s));
}

TEST(DirectoryConnectionCheckTest, OutsideTextCannotForgeLines)
{
    struct Case
    {
        QString version;
        QString expected;
    };
    // Line breaks, semicolons and invisible characters are removed, not replaced, so the text on
    // both sides of a newline runs together. Length is counted in UTF-8 bytes: 70 digits are cut
    // to 64, while 63 digits and a character of three bytes would make 66, so that character is
    // dropped and 63 remain.
    const std::vector<Case> cases{
        {u"1.0\nkimi-code: detected=true"_s, u"1.0kimi-code: detected=true"_s},
        {u"1.0; issue=none"_s, u"1.0 issue=none"_s},
        {u"1.0\u2028\u2029\u200e\u0007"_s, u"1.0"_s},
        {QString(70, u'9'), QString(64, u'9')},
        // A character that would cross the 64th byte is left out whole.
        {QString(63, u'1') + u"版"_s, QString(63, u'1')},
    };
    for (const Case& each : cases) {
        // The system name carries a newline as well, so the line count below covers the heading
        // too.
        DirectoryConnectionCheck::Inputs inputs{u"Linux\n"_s, u"1"_s, u"1"_s, {}, {}};
        AgentInstallation claude;
        claude.provider = AgentProvider::claude;
        claude.version = each.version;
        inputs.installations.insert(AgentProvider::claude, claude);
        const QString report = DirectoryConnectionCheck::report(inputs);
        EXPECT_EQ(report.split(u'\n').size(), 3 + AgentCatalog::all().size());
        // The neighbouring separators are part of the searched text, so the value must match in
        // full and not just contain the expected part.
        EXPECT_TRUE(lineOf(report, AgentProvider::claude)
                        .contains(u"; version="_s + each.expected + u"; appVersion"_s))
            << qPrintable(each.version);
    }
}

} // namespace
} // namespace ferrolune::directoryConnectionCheckTest

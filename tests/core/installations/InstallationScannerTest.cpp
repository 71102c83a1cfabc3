#include "core/installations/AgentInstallationScanner.h"
#include "core/installations/AgentVersionMetadata.h"
#include "core/model/AgentCatalog.h"
#include "tests/core/installations/InstallationFixture.h"
#include "tests/core/json/QStringPrinter.h"

#include <QFile>
#include <QtGlobal>
#include <vector>

namespace installationScannerTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

using Issue = AgentVersionIssue;
using Source = AgentVersionSource;

// Sets an environment variable for the life of the object.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const QByteArray& value)
        : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};

class InstallationScannerTest : public ::testing::Test
{
protected:
    AgentInstallationScanner scanner(AgentIntegration::Environment environment = {}) const
    {
        return AgentInstallationScanner(
            tree.qpath("home"), QStringList{tree.qpath("apps-a"), tree.qpath("apps-b")},
            QStringList{tree.qpath("home/.local/bin"), tree.qpath("prefix/bin")}, std::move(environment));
    }

    AgentInstallation entry(const AgentProvider& provider,
                            AgentIntegration::Environment environment = {}) const
    {
        for (const AgentInstallation& installation : scanner(std::move(environment)).scan()) {
            if (installation.provider == provider)
                return installation;
        }
        ADD_FAILURE() << "no entry for " << provider.rawValue().toStdString();
        return {};
    }

    // `<directory>/<id>.desktop` starting the Electron build at `program` of `version` (none
    // when empty).
    void desktopEntry(const std::string& directory, const std::string& id, const std::string& program,
                      const std::string& version) const
    {
        tree.file(directory + "/" + id + ".desktop",
                  "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=" + tree.path(program) + " %U\n");
        tree.program(program);
        if (!version.empty())
            tree.file(std::filesystem::path(program).parent_path().string() + "/resources/app/package.json",
                      nlohmann::json{{"name", id}, {"version", version}}.dump());
    }

    InstallationTree tree;
};

TEST_F(InstallationScannerTest, AnEmptyHomeGivesEveryCatalogAgentNothing)
{
    const auto installations = scanner().scan();
    ASSERT_EQ(installations.size(), AgentCatalog::all().size());
    for (qsizetype index = 0; index < installations.size(); ++index) {
        const AgentInstallation& installation = installations.at(index);
        EXPECT_EQ(installation.provider, AgentCatalog::all().at(index).provider);
        AgentInstallation expected;
        expected.provider = installation.provider;
        expected.versionIssue = Issue::notFound;
        EXPECT_EQ(installation, expected) << installation.provider.rawValue().toStdString();
        EXPECT_FALSE(installation.isDetected());
    }
}

TEST_F(InstallationScannerTest, DesktopEntriesOfTheUsersDataDirectoryComeFirst)
{
    const ScopedVariable dataHome("XDG_DATA_HOME", QFile::encodeName(tree.qpath("data-home")));
    const ScopedVariable dataDirs(
        "XDG_DATA_DIRS", QFile::encodeName(tree.qpath("share-a") + u":relative:"_s + tree.qpath("share-b")));
    const AgentInstallationScanner defaults(tree.qpath("home"), std::nullopt, QStringList(), {});
    EXPECT_EQ(defaults.applicationDirectories(),
              QStringList({tree.qpath("data-home/applications"), tree.qpath("share-a/applications"),
                           tree.qpath("share-b/applications")}));

    desktopEntry("data-home/applications", "cursor", "opt/cursor-user/cursor", "1.0.0");
    desktopEntry("share-a/applications", "cursor", "opt/cursor-system/cursor", "2.0.0");
    const auto cursor = [&] {
        const auto installations = defaults.scan();
        return *std::find_if(installations.cbegin(), installations.cend(),
                             [](const AgentInstallation& i) { return i.provider == AgentProvider::cursor; });
    };
    AgentInstallation expected;
    expected.provider = AgentProvider::cursor;
    expected.applicationFound = true;
    expected.version = expected.applicationVersion = u"1.0.0"_s;
    expected.versionSource = Source::applicationBundle;
    expected.versionIssue = Issue::none;
    EXPECT_EQ(cursor(), expected);

    // A linked entry, as flatpak exports are, counts as absent.
    std::filesystem::remove(tree.path("data-home/applications/cursor.desktop"));
    tree.link("data-home/applications/cursor.desktop", tree.path("share-a/applications/cursor.desktop"));
    expected.version = expected.applicationVersion = u"2.0.0"_s;
    EXPECT_EQ(cursor(), expected);
}

TEST_F(InstallationScannerTest, ApplicationsWithAndWithoutAVersion)
{
    desktopEntry("apps-b", "windsurf", "opt/windsurf/windsurf", "");
    const auto windsurf = entry(AgentProvider::windsurf);
    EXPECT_TRUE(windsurf.applicationFound);
    EXPECT_EQ(windsurf.version, std::nullopt);
    EXPECT_EQ(windsurf.versionSource, Source::unknown);
    EXPECT_EQ(windsurf.versionIssue, Issue::metadataUnavailable);

    // A command-line agent takes its version from the command only.
    desktopEntry("apps-a", "codebuddy", "opt/codebuddy/codebuddy", "1.5.0");
    AgentInstallation expected;
    expected.provider = AgentProvider::codeBuddy;
    expected.applicationFound = true;
    expected.applicationVersion = u"1.5.0"_s;
    expected.versionIssue = Issue::notFound;
    EXPECT_EQ(entry(AgentProvider::codeBuddy), expected);

    // An entry that is no application entry is not an application.
    tree.file("apps-a/antigravity.desktop", "[Desktop Entry]\nType=Link\nURL=https://example.com\n");
    tree.file("apps-b/antigravity.desktop", "Type=Application\n");
    EXPECT_FALSE(entry(AgentProvider::antigravity).applicationFound);
}

TEST_F(InstallationScannerTest, ADataRootCountsOnlyWhereNoLinkLeadsToIt)
{
    tree.directory("elsewhere/kimi");
    tree.link("home/.kimi", tree.path("elsewhere/kimi"));
    EXPECT_FALSE(entry(AgentProvider::kimiCode).dataFound);
    tree.directory("home/.kimi-code");
    EXPECT_TRUE(entry(AgentProvider::kimiCode).dataFound);
}

TEST_F(InstallationScannerTest, OpenCodesDatabaseVariableDecidesAlone)
{
    tree.file("db/opencode.db", "");
    tree.link("db/linked.db", tree.path("db/opencode.db"));
    tree.directory("db/directory.db");
    struct Case
    {
        std::optional<QString> value;
        bool defaultRoot;
        bool expected;
    };
    const std::vector<Case> cases{
        {tree.qpath("db/opencode.db"), false, true},
        {tree.qpath("db/linked.db"), true, false},
        {tree.qpath("db/directory.db"), true, false},
        {tree.qpath("db/missing.db"), true, false},
        {u"relative.db"_s, true, false},
        {u":memory:"_s, true, false},
        {std::nullopt, true, true},
        {std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(tree.path("home/.local/share/opencode"));
        if (c.defaultRoot)
            tree.directory("home/.local/share/opencode");
        AgentIntegration::Environment environment;
        if (c.value)
            environment.insert(u"OPENCODE_DB"_s, *c.value);
        EXPECT_EQ(entry(AgentProvider::openCode, environment).dataFound, c.expected)
            << c.value.value_or(u"unset"_s).toStdString();
    }
}

TEST_F(InstallationScannerTest, CodexWithOnlyItsDataIsDetectedButNotInstalled)
{
    tree.directory("home/.codex");
    const auto codex = entry(AgentProvider::codex);
    EXPECT_TRUE(codex.isDetected());
    EXPECT_FALSE(codex.isInstalled());
    EXPECT_EQ(codex.versionIssue, Issue::notFound);

    tree.program("prefix/bin/codex");
    const auto installed = entry(AgentProvider::codex);
    EXPECT_TRUE(installed.commandFound);
    EXPECT_EQ(installed.versionIssue, Issue::metadataUnavailable);
}

TEST_F(InstallationScannerTest, AScanStartsNoProgram)
{
    for (const AgentDescriptor& descriptor : AgentCatalog::all()) {
        for (const QString& command : descriptor.versionSources.commands)
            tree.program("home/.local/bin/" + command.toStdString());
        for (const QString& id : descriptor.versionSources.desktopIds)
            desktopEntry("apps-a", id.toStdString(), "opt/" + id.toStdString() + "/" + id.toStdString(),
                         "1.0.0");
    }
    tree.program("home/.local/bin/codex");
    tree.npmPackage("prefix", "@google/gemini-cli",
                    InstallationTree::manifest("@google/gemini-cli", "0.9.0", {{"gemini", "dist/index.js"}}),
                    "gemini", "dist/index.js");

    const auto installations = scanner().scan();
    const auto installed = std::count_if(installations.cbegin(), installations.cend(),
                                         [](const AgentInstallation& i) { return i.isInstalled(); });
    EXPECT_GT(installed, 8);
    EXPECT_FALSE(std::filesystem::exists(tree.path("ran")));
}

} // namespace

} // namespace installationScannerTest

/*
 * Checks how AgentVersionMetadata::inspect turns an installed command into an observation: it
 * looks in the given directories, follows the command to its executable, and takes a version from
 * the place or package it finds there. The tests lay out a home and npm prefixes on disk and
 * compare the whole observation, so source, issue and package count as much as the version. The
 * last two tests cover defaultCommandDirectories, which supplies directories to search, including
 * those of nvm.
 */
#include "core/installations/AgentVersionMetadata.h"
#include "tests/core/installations/InstallationFixture.h"
#include "tests/core/json/QStringPrinter.h"

#include <vector>

namespace versionEvidenceTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;
using nlohmann::json;

namespace {

using Issue = AgentVersionIssue;
using Source = AgentVersionSource;

// Expected result for a command that was found and whose version is known. The package stays empty
// unless a manifest supplied the version.
AgentVersionObservation versioned(const QString& version, Source source, std::optional<QString> package = {})
{
    return {true, version, source, Issue::none, std::move(package)};
}

// Expected result for a command that was found but gave no version. The leading true sets it apart
// from a default AgentVersionObservation, which the tests expect when nothing was found.
AgentVersionObservation unversioned(Issue issue)
{
    return {true, std::nullopt, Source::unknown, issue, std::nullopt};
}

// A home at `home/` and two npm prefixes, `prefix/` and `other/`.
class VersionEvidenceTest : public ::testing::Test
{
protected:
    // Runs against the fixture's own tree, so tests that need a separate tree or other directories
    // call AgentVersionMetadata::inspect themselves.
    AgentVersionObservation inspect(const AgentProvider& provider) const
    {
        return AgentVersionMetadata::inspect(provider, tree.qpath("home"), directories());
    }

    QStringList directories() const
    {
        return {tree.qpath("home/.local/bin"), tree.qpath("prefix/bin"), tree.qpath("other/bin")};
    }

    // GoogleTest creates a new fixture object for each test, so files never carry over from one
    // test to another. Within a test they do, and later checks build on earlier ones.
    InstallationTree tree;
};

TEST_F(VersionEvidenceTest, ClaudeCodeLinkedIntoItsVersionsDirectory)
{
    // There is no manifest here: the version is the last component of the link's target, 1.0.35.
    tree.program("home/.local/share/claude/versions/1.0.35");
    tree.link("home/.local/bin/claude", tree.path("home/.local/share/claude/versions/1.0.35"));
    EXPECT_EQ(inspect(AgentProvider::claude), versioned(u"1.0.35"_s, Source::nativeVersionLink));

    // The old link is removed because the next one takes the same name. Its target is called
    // "latest", which is not a version, so the location proves nothing and the result is
    // unsafePath.
    std::filesystem::remove(tree.path("home/.local/bin/claude"));
    tree.program("home/.local/share/claude/versions/latest");
    tree.link("home/.local/bin/claude", tree.path("home/.local/share/claude/versions/latest"));
    EXPECT_EQ(inspect(AgentProvider::claude), unversioned(Issue::unsafePath));
}

TEST_F(VersionEvidenceTest, ACommandOfAnNpmPackageTakesItsVersion)
{
    // The link in prefix/bin leads to dist/index.js inside the package. The manifest has to agree
    // on the package name and on the script behind "gemini" before its 0.9.0 is used.
    tree.npmPackage("prefix", "@google/gemini-cli",
                    InstallationTree::manifest("@google/gemini-cli", "0.9.0", {{"gemini", "dist/index.js"}}),
                    "gemini", "dist/index.js");
    EXPECT_EQ(inspect(AgentProvider::geminiCLI),
              versioned(u"0.9.0"_s, Source::npmPackage, u"@google/gemini-cli"_s));
}

TEST_F(VersionEvidenceTest, ManifestsThatDoNotVouchForTheCommand)
{
    struct Case
    {
        const char* what;
        AgentProvider provider;
        std::string package;
        std::string command;
        json manifest;
        Issue expected;
    };
    // Holds name and version at valid values, so cases built with it can fail on the bin entry
    // alone.
    const auto gemini = [](const json& bin) {
        return InstallationTree::manifest("@google/gemini-cli", "0.9.0", bin);
    };
    // npm reads a string bin as a command named after the package without its scope, here
    // "qwen-code", which does not match "qwen". The climbing path and the one with a double slash
    // would both reach the linked script, yet they are refused for their form. The last case is
    // well formed but names a different file from the one the command runs, hence unsafePath and
    // not invalidMetadata.
    const std::vector<Case> cases{
        {"another name", AgentProvider::geminiCLI, "@google/gemini-cli", "gemini",
         InstallationTree::manifest("@google/other", "0.9.0", {{"gemini", "dist/index.js"}}),
         Issue::invalidMetadata},
        {"a version that is none", AgentProvider::geminiCLI, "@google/gemini-cli", "gemini",
         InstallationTree::manifest("@google/gemini-cli", "latest", {{"gemini", "dist/index.js"}}),
         Issue::invalidMetadata},
        {"a string bin named after another command", AgentProvider::qwenCode, "@qwen-code/qwen-code", "qwen",
         InstallationTree::manifest("@qwen-code/qwen-code", "0.1.0", "dist/index.js"),
         Issue::invalidMetadata},
        {"a bin climbing out", AgentProvider::geminiCLI, "@google/gemini-cli", "gemini",
         gemini({{"gemini", "../gemini-cli/dist/index.js"}}), Issue::invalidMetadata},
        {"an absolute bin", AgentProvider::geminiCLI, "@google/gemini-cli", "gemini",
         gemini({{"gemini", "/dist/index.js"}}), Issue::invalidMetadata},
        {"an empty bin component", AgentProvider::geminiCLI, "@google/gemini-cli", "gemini",
         gemini({{"gemini", "dist//index.js"}}), Issue::invalidMetadata},
        {"no entry for the command", AgentProvider::geminiCLI, "@google/gemini-cli", "gemini",
         gemini({{"other", "dist/index.js"}}), Issue::invalidMetadata},
        {"a bin of another type", AgentProvider::geminiCLI, "@google/gemini-cli", "gemini", gemini(42),
         Issue::invalidMetadata},
        {"a bin naming another program", AgentProvider::geminiCLI, "@google/gemini-cli", "gemini",
         gemini({{"gemini", "dist/other.js"}}), Issue::unsafePath},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh tree, so an earlier package cannot count as a second
        // installation.
        InstallationTree own;
        own.npmPackage("prefix", c.package, c.manifest, c.command, "dist/index.js");
        // other.js really exists, so the last case fails because the manifest and the link
        // disagree, not because a file is missing.
        own.program("prefix/lib/node_modules/" + c.package + "/dist/other.js");
        const auto observation =
            AgentVersionMetadata::inspect(c.provider, own.qpath("home"), {own.qpath("prefix/bin")});
        EXPECT_EQ(observation, unversioned(c.expected)) << c.what;
    }
}

TEST_F(VersionEvidenceTest, APlatformPackageMustCarryTheMainVersion)
{
    // The main package stays at 2.0.0 while the platform package is first equal and then one patch
    // ahead.
    for (const std::string platformVersion : {"2.0.0", "2.0.1"}) {
        InstallationTree own;
        const std::string modules = "prefix/lib/node_modules/@anthropic-ai/";
        own.file(modules + "claude-code/package.json",
                 InstallationTree::manifest("@anthropic-ai/claude-code", "2.0.0", {{"claude", "bin/claude"}})
                     .dump());
        own.file(modules + "claude-code-linux-x64/package.json",
                 json{{"name", "@anthropic-ai/claude-code-linux-x64"}, {"version", platformVersion}}.dump());
        own.program(modules + "claude-code-linux-x64/claude");
        // The main package's bin entry is itself a link into the neighbouring platform package.
        // The command therefore passes through two links, and the program it runs lies outside the
        // package whose manifest names it.
        own.link(modules + "claude-code/bin/claude", "../../claude-code-linux-x64/claude");
        own.link("prefix/bin/claude", "../lib/node_modules/@anthropic-ai/claude-code/bin/claude");

        const auto observation = AgentVersionMetadata::inspect(AgentProvider::claude, own.qpath("home"),
                                                               {own.qpath("prefix/bin")});
        // With equal versions the result names the main package, not the platform one. With 2.0.1
        // against 2.0.0 neither version is reported.
        if (platformVersion == "2.0.0")
            EXPECT_EQ(observation, versioned(u"2.0.0"_s, Source::npmPackage, u"@anthropic-ai/claude-code"_s));
        else
            EXPECT_EQ(observation, unversioned(Issue::invalidMetadata));
    }
}

TEST_F(VersionEvidenceTest, InstallationsThatDisagreeGiveNoVersion)
{
    const auto gemini = [](const std::string& version) {
        return InstallationTree::manifest("@google/gemini-cli", version, {{"gemini", "dist/index.js"}});
    };
    // Two separate installations, 1.2.0 and 1.3.0: directory order does not pick a winner, and no
    // version is given.
    tree.npmPackage("prefix", "@google/gemini-cli", gemini("1.2.0"), "gemini", "dist/index.js");
    tree.npmPackage("other", "@google/gemini-cli", gemini("1.3.0"), "gemini", "dist/index.js");
    EXPECT_EQ(inspect(AgentProvider::geminiCLI), unversioned(Issue::multipleInstallations));

    // The second installation is now a bare program without a manifest. It still blocks the
    // answer, since it might be of another version than 1.2.0.
    std::filesystem::remove_all(tree.path("other"));
    tree.program("other/bin/gemini");
    EXPECT_EQ(inspect(AgentProvider::geminiCLI), unversioned(Issue::multipleInstallations));

    // A link to the first command ends at the same script, so this is one installation again and
    // 1.2.0 comes back.
    std::filesystem::remove_all(tree.path("other"));
    tree.link("other/bin/gemini", tree.path("prefix/bin/gemini"));
    EXPECT_EQ(inspect(AgentProvider::geminiCLI),
              versioned(u"1.2.0"_s, Source::npmPackage, u"@google/gemini-cli"_s));
}

TEST_F(VersionEvidenceTest, OneExecutableReachedTwiceCountsOnce)
{
    tree.npmPackage("prefix", "opencode-ai",
                    InstallationTree::manifest("opencode-ai", "1.19.5",
                                               {{"opencode", "bin/opencode"}, {"opencode2", "bin/opencode"}}),
                    "opencode", "bin/opencode");
    // Another command name for the same script, while the call below lists the same directory
    // twice, once with a trailing slash. Counting has to go by the resolved executable; counting
    // by path would give multipleInstallations.
    tree.link("prefix/bin/opencode2", tree.path("prefix/lib/node_modules/opencode-ai/bin/opencode"));
    const auto observation = AgentVersionMetadata::inspect(
        AgentProvider::openCode, tree.qpath("home"), {tree.qpath("prefix/bin"), tree.qpath("prefix/bin/")});
    EXPECT_EQ(observation, versioned(u"1.19.5"_s, Source::npmPackage, u"opencode-ai"_s));
}

TEST_F(VersionEvidenceTest, CommandsWithoutEvidence)
{
    // A link out of every command directory and npm root.
    tree.program("apps/Gemini/gemini");
    tree.link("prefix/bin/gemini", tree.path("apps/Gemini/gemini"));
    EXPECT_EQ(inspect(AgentProvider::geminiCLI), unversioned(Issue::unsafePath));

    // A native program beside its command: found, but nothing says its version.
    tree.program("home/.kimi-code/bin/kimi");
    EXPECT_EQ(inspect(AgentProvider::kimiCode), unversioned(Issue::metadataUnavailable));

    // A package without a manifest.
    tree.program("prefix/lib/node_modules/@qwen-code/qwen-code/dist/cli.js");
    tree.link("prefix/bin/qwen", tree.path("prefix/lib/node_modules/@qwen-code/qwen-code/dist/cli.js"));
    EXPECT_EQ(inspect(AgentProvider::qwenCode), unversioned(Issue::metadataUnavailable));

    // Neither command exists in this tree. The problems set up above belong to other providers and
    // must not show in these results.
    EXPECT_EQ(inspect(AgentProvider::cursor), AgentVersionObservation());
    EXPECT_EQ(inspect(AgentProvider::claude), AgentVersionObservation());
}

TEST_F(VersionEvidenceTest, TheHarnessCountsOnlyItsOwnPackageAndFallsBackToNpx)
{
    // A program merely named dsh is treated as not found at all, unlike the bare gemini above,
    // which counted as an installation.
    tree.program("prefix/bin/dsh");
    EXPECT_EQ(inspect(AgentProvider::deepSeekHarness), AgentVersionObservation());

    const std::string cache = "home/.npm/_npx/";
    // Holds the right package path under a directory name that is not a cache key, so it must add
    // nothing to the result.
    tree.directory(cache + "not-a-cache-key");
    tree.program(cache + "not-a-cache-key/node_modules/@deepseek-ai/dsh/bin/dsh.js");
    const std::string modules = cache + "0123456789abcdef/node_modules/";
    // The string bin is valid here because the unscoped package name, dsh, is also the command
    // name.
    tree.file(modules + "@deepseek-ai/dsh/package.json",
              InstallationTree::manifest("@deepseek-ai/dsh", "0.3.1", "bin/dsh.js").dump());
    tree.program(modules + "@deepseek-ai/dsh/bin/dsh.js");
    tree.link(modules + ".bin/dsh", "../@deepseek-ai/dsh/bin/dsh.js");
    // The unrelated prefix/bin/dsh is still present, yet the result is a single version and not
    // multipleInstallations.
    EXPECT_EQ(inspect(AgentProvider::deepSeekHarness),
              versioned(u"0.3.1"_s, Source::npmPackage, u"@deepseek-ai/dsh"_s));
}

TEST_F(VersionEvidenceTest, AnUnsafeOrOverfullNpxCacheSaysWhy)
{
    const std::string cache = "home/.npm/_npx";
    // Anyone may write to a directory of mode 0777, so the cache is not searched. The observation
    // keeps its leading false but carries the reason, which a plain default would hide.
    tree.directory(cache, 0777);
    EXPECT_EQ(
        inspect(AgentProvider::deepSeekHarness),
        (AgentVersionObservation{false, std::nullopt, Source::unknown, Issue::unsafePath, std::nullopt}));

    ::chmod(tree.path(cache).c_str(), 0755);
    // The limit counts directory entries whatever they are called: 128 that are not cache keys
    // pass as an empty search, and the 129th turns the result into metadataUnavailable.
    for (int index = 0; index < 128; ++index)
        tree.directory(cache + "/entry-" + std::to_string(index));
    EXPECT_EQ(inspect(AgentProvider::deepSeekHarness), AgentVersionObservation());
    tree.directory(cache + "/entry-last");
    EXPECT_EQ(inspect(AgentProvider::deepSeekHarness),
              (AgentVersionObservation{false, std::nullopt, Source::unknown, Issue::metadataUnavailable,
                                       std::nullopt}));
}

TEST_F(VersionEvidenceTest, NvmVersionsFollowTheFixedDirectoriesInStringOrder)
{
    const QString home = tree.qpath("home");
    const QStringList fixed{
        home + u"/.local/bin"_s,     home + u"/.npm-global/bin"_s, u"/home/linuxbrew/.linuxbrew/bin"_s,
        home + u"/.linuxbrew/bin"_s, u"/usr/local/bin"_s,          u"/usr/bin"_s};
    // Without an nvm directory the fixed list comes back alone and in this order. The directories
    // need not exist.
    EXPECT_EQ(AgentVersionMetadata::defaultCommandDirectories(home), fixed);

    const std::string nvm = "home/.nvm/versions/node/";
    // Order is by string, so v9.0.0 follows v20.1.0 because '9' sorts after '2'. "system" and
    // "v1.2" do not have the three-part form and are dropped.
    for (const char* version : {"v18.17.0", "v20.1.0", "v9.0.0", "system", "v1.2"})
        tree.directory(nvm + version);
    tree.directory("elsewhere/v22.0.0");
    // Two well-formed names that are still skipped: v21.0.0 is a link, and v23.0.0 is writable by
    // its group.
    tree.link(nvm + "v21.0.0", tree.path("elsewhere/v22.0.0"));
    tree.directory(nvm + "v23.0.0", 0775);
    const QString base = tree.qpath(nvm);
    EXPECT_EQ(AgentVersionMetadata::defaultCommandDirectories(home),
              fixed +
                  QStringList({base + u"v18.17.0/bin"_s, base + u"v20.1.0/bin"_s, base + u"v9.0.0/bin"_s}));

    // Adds 61 versions to the three accepted above, which makes exactly 64, the most that are
    // returned.
    for (int minor = 0; minor < 61; ++minor)
        tree.directory(nvm + "v10." + std::to_string(minor) + ".0");
    EXPECT_EQ(AgentVersionMetadata::defaultCommandDirectories(home).size(), fixed.size() + 64);
    // The 65th version drops the nvm part entirely. The list is not cut to the first 64, which
    // would leave out versions without a sign.
    tree.directory(nvm + "v11.0.0");
    EXPECT_EQ(AgentVersionMetadata::defaultCommandDirectories(home), fixed);
}

TEST_F(VersionEvidenceTest, AnNvmDirectoryOfTooManyEntriesIsNotSearched)
{
    const std::string nvm = "home/.nvm/versions/node/";
    tree.directory(nvm + "v18.17.0");
    // One version directory and 253 notes make 254 entries. The notes are not versions but count
    // towards the limit all the same.
    for (int index = 0; index < 253; ++index)
        tree.file(nvm + "note-" + std::to_string(index), "");
    // 256 entries with "." and "..": one more crosses the cap.
    EXPECT_EQ(AgentVersionMetadata::defaultCommandDirectories(tree.qpath("home")).size(), 7);
    // With 257 entries the search is given up and the six fixed directories remain, although
    // v18.17.0 is still there.
    tree.file(nvm + "note-last", "");
    EXPECT_EQ(AgentVersionMetadata::defaultCommandDirectories(tree.qpath("home")).size(), 6);
}

} // namespace

} // namespace versionEvidenceTest

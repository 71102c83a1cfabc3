/*
 * Checks how a Codex installation is found on disk, using real files, modes and links under a
 * temporary root. The fixture builds application bundles and command directories there, and
 * detect() searches them in the order given. A bundle counts only if its Info.plist carries the
 * expected identifier; its program then comes from the entry point in codex-package.json, from
 * bin/codex or from the legacy place, and the command directories come last. Most tests change one
 * file between calls and compare the resulting path, so the order of steps within a test matters.
 */
#include "core/codex/CodexInstallation.h"

#include "tests/core/json/QStringPrinter.h"
#include "testsupport/StoredText.h"
#include "testsupport/TemporaryDirectory.h"

#include <QString>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <vector>

namespace codexInstallationTest {

using namespace ferrolune;
using ferrolune::test::qs;
using namespace Qt::StringLiterals;
namespace fs = std::filesystem;

namespace {

using Source = CodexInstallation::ExecutableSource;

// Creates missing parent directories first, so tests can name deep paths directly. The mode is set
// after writing, which keeps the umask from altering it; the default makes the file an executable
// program, while manifests and property lists pass 0644.
void makeFile(const std::string& path, const std::string& content, mode_t mode = 0755)
{
    fs::create_directories(fs::path(path).parent_path());
    test::writeFile(path, content);
    ::chmod(path.c_str(), mode);
}

// versionValue is a whole XML element, not just text, so a test can give the version another type.
// The nested CFBundleIdentifier comes ahead of the real one on purpose: a reader that took the
// first key of that name at any depth would get "nested" and reject every bundle made here.
std::string plist(const std::string& identifier, const std::string& versionValue)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>CFBundleName</key><string>Codex</string>
<key>LSEnvironment</key><dict><key>CFBundleIdentifier</key><string>nested</string></dict>
<key>CFBundleIdentifier</key><string>)" +
           identifier + "</string>\n<key>CFBundleShortVersionString</key>" + versionValue +
           "\n</dict></plist>\n";
}

// A bundle tree under the fixture's root.
class CodexInstallationTest : public ::testing::Test
{
protected:
    std::string path(const std::string& relative) const { return m_root.file(relative); }

    // <directory>/<name> with an Info.plist; returns the bundle path.
    std::string bundle(const std::string& directory, const std::string& name,
                       const std::string& identifier = "com.openai.codex",
                       const std::string& version = "<string>26.1.0</string>")
    {
        const std::string bundlePath = path(directory + "/" + name);
        makeFile(bundlePath + "/Contents/Info.plist", plist(identifier, version), 0644);
        return bundlePath;
    }

    // Turns directories relative to the root into full paths and keeps their order, which decides
    // the winner. The home is always the root's "home" directory. Leaving out commands still
    // passes an empty list explicitly; the call without any lists is tested separately.
    CodexInstallation detect(const std::vector<std::string>& applications,
                             const std::vector<std::string>& commands = {}) const
    {
        QStringList applicationDirectories;
        for (const auto& directory : applications)
            applicationDirectories.append(qs(path(directory)));
        QStringList commandDirectories;
        for (const auto& directory : commands)
            commandDirectories.append(qs(path(directory)));
        return CodexInstallation::detect(qs(path("home")), applicationDirectories, commandDirectories);
    }

    test::TemporaryDirectory m_root;
};

TEST_F(CodexInstallationTest, TheFirstBundleWithAProgramWinsInDirectoryThenNameOrder)
{
    // This bundle matches but has no program yet, so the search has to go on past it. ChatGPT.app
    // in the same directory then beats Codex.app in the next one: directory order counts before
    // name order.
    bundle("system", "Codex.app", "com.openai.codex", "<string>1.0</string>");
    const auto chatgpt = bundle("system", "ChatGPT.app", "com.openai.codex", "<string>2.0</string>");
    const auto user = bundle("user", "Codex.app", "com.openai.codex", "<string>3.0</string>");
    makeFile(chatgpt + "/Contents/Resources/codex-cli/bin/codex", "#!/bin/sh\n");
    makeFile(user + "/Contents/Resources/codex-cli/bin/codex", "#!/bin/sh\n");

    // The recorded application is the first matching bundle, the program comes from the
    // first bundle that has one, and that bundle is reported with it.
    const auto found = detect({"system", "user"});
    EXPECT_EQ(found.applicationPath, qs(chatgpt));
    EXPECT_EQ(found.executablePath, qs(chatgpt + "/Contents/Resources/codex-cli/bin/codex"));
    EXPECT_EQ(found.version, u"2.0"_s);
    EXPECT_EQ(found.source, Source::packagedCLI);

    // Now Codex.app wins although ChatGPT.app beside it still has its packaged program. Codex.app
    // is therefore tried before ChatGPT.app, and a bundle's place in the order counts for more
    // than which layout its program has.
    makeFile(path("system/Codex.app/Contents/Resources/codex"), "#!/bin/sh\n");
    const auto legacy = detect({"system", "user"});
    EXPECT_EQ(legacy.applicationPath, qs(path("system/Codex.app")));
    EXPECT_EQ(legacy.executablePath, qs(path("system/Codex.app/Contents/Resources/codex")));
    EXPECT_EQ(legacy.version, u"1.0"_s);
    EXPECT_EQ(legacy.source, Source::legacyBundle);

    // The second directory first: its Codex.app wins.
    EXPECT_EQ(detect({"user", "system"}).applicationPath, qs(user));
}

TEST_F(CodexInstallationTest, AForeignOrUnreadableBundleIsIgnoredCompletely)
{
    // Each of these bundles has a program, so only the check of its Info.plist can rule it out:
    // one has another identifier, one differs from the expected identifier in case alone, and one
    // has a property list that cannot be parsed.
    const auto foreign = bundle("apps", "Codex.app", "com.example.codex");
    makeFile(foreign + "/Contents/Resources/codex-cli/bin/codex", "#!/bin/sh\n");
    const auto upper = bundle("apps", "ChatGPT.app", "COM.OPENAI.CODEX");
    makeFile(upper + "/Contents/Resources/codex-cli/bin/codex", "#!/bin/sh\n");
    makeFile(path("binary/Codex.app/Contents/Info.plist"), "bplist00\x01\x02", 0644);
    makeFile(path("binary/Codex.app/Contents/Resources/codex"), "#!/bin/sh\n");

    const auto found = detect({"apps", "binary"});
    EXPECT_EQ(found, CodexInstallation());
    EXPECT_FALSE(found.isInstalled());
    EXPECT_EQ(found.unavailableError(), CodexReadError(CodexReadError::Case::notInstalled));
    EXPECT_EQ(found.diagnosticSummary(),
              u"applicationFound=false; executableFound=false; executableSource=none; appVersion=unknown"_s);
}

TEST_F(CodexInstallationTest, ABundleWithoutAProgramFallsBackToTheCommandDirectories)
{
    const auto app = bundle("apps", "Codex.app");
    // The command directory does not exist yet. The application alone makes isInstalled() true,
    // and the error changes from notInstalled to connectionProgramUnavailable.
    const auto bare = detect({"apps"}, {"home/.local/bin"});
    EXPECT_EQ(bare.applicationPath, qs(app));
    EXPECT_EQ(bare.executablePath, std::nullopt);
    EXPECT_TRUE(bare.isInstalled());
    EXPECT_EQ(bare.unavailableError(), CodexReadError(CodexReadError::Case::connectionProgramUnavailable));

    makeFile(path("home/.local/bin/codex"), "#!/bin/sh\n");
    // A missing directory in the list is passed over. The version still comes from the bundle even
    // though the program comes from a command directory; with no bundle, as in the last part of
    // this test, it is unknown.
    const auto found = detect({"apps"}, {"none/bin", "home/.local/bin"});
    EXPECT_EQ(found.applicationPath, qs(app));
    EXPECT_EQ(found.executablePath, qs(path("home/.local/bin/codex")));
    EXPECT_EQ(found.version, u"26.1.0"_s);
    EXPECT_EQ(found.source, Source::command);
    EXPECT_TRUE(found.isInstalled());
    EXPECT_EQ(found.diagnosticSummary(),
              u"applicationFound=true; executableFound=true; executableSource=command; appVersion=26.1.0"_s);

    // Without lists, the standard command directories of the home are searched.
    const auto defaults = CodexInstallation::detect(qs(path("home")));
    EXPECT_EQ(defaults.executablePath, qs(path("home/.local/bin/codex")));
    EXPECT_EQ(defaults.applicationPath, std::nullopt);
    EXPECT_EQ(
        defaults.diagnosticSummary(),
        u"applicationFound=false; executableFound=true; executableSource=command; appVersion=unknown"_s);
}

TEST_F(CodexInstallationTest, ACommandLinkIsReportedByItsPathAndADirectoryIsRefused)
{
    makeFile(path("tools/codex-real"), "#!/bin/sh\n");
    fs::create_directories(path("linked"));
    fs::create_symlink(path("tools/codex-real"), path("linked/codex"));
    // A directory with execute bits passes a plain permission check, so the search must also ask
    // for a regular file.
    fs::create_directories(path("directory/codex"));
    ::chmod(path("directory/codex").c_str(), 0755);
    makeFile(path("plain/codex"), "#!/bin/sh\n", 0644);
    fs::create_directories(path("dangling"));
    fs::create_symlink(path("tools/missing"), path("dangling/codex"));

    // The two unusable entries come first, so reaching the third shows that neither ends the
    // search. The result is the link's own path, not that of codex-real.
    EXPECT_EQ(detect({}, {"directory", "dangling", "linked"}).executablePath, qs(path("linked/codex")));
    EXPECT_EQ(detect({}, {"directory", "dangling"}).executablePath, std::nullopt);
    // Without any execute bit even root may not run it.
    EXPECT_EQ(detect({}, {"plain"}).executablePath, std::nullopt);
}

// An entry point as written in the manifest, and whether it is accepted as declared.
struct EntryCase
{
    std::string entrypoint;
    bool declared;
};

TEST_F(CodexInstallationTest, ARefusedEntryPointFallsBackToBinCodex)
{
    const auto app = bundle("apps", "Codex.app");
    const std::string cli = app + "/Contents/Resources/codex-cli";
    // Both programs exist, so the path returned tells which of them was chosen.
    makeFile(cli + "/bin/codex", "#!/bin/sh\n");
    makeFile(cli + "/vendor/x86_64/codex", "#!/bin/sh\n");
    // The absolute, doubled-slash and dotted forms all lead to the existing vendor program, so
    // they are refused for how they are written, not because the file is missing.
    const std::vector<EntryCase> cases{
        {"vendor/x86_64/codex", true},        {cli + "/vendor/x86_64/codex", false},
        {"vendor//x86_64/codex", false},      {"vendor/x86_64/", false},
        {"./vendor/x86_64/codex", false},     {"vendor/../vendor/x86_64/codex", false},
        {"vendor/x86_64/codex\t", false},     {"vendor/x86_64/codex\n", false},
        {"vendor/x86_64/codex\u200b", false}, {"", false},
    };
    for (const auto& [entry, declared] : cases) {
        SCOPED_TRACE(entry.substr(0, 60));
        // dump() escapes the tab and newline, so the manifest stays valid JSON and the entry
        // itself is what gets judged.
        makeFile(cli + "/codex-package.json",
                 R"({"name":"codex","entrypoint":)" + nlohmann::json(entry).dump() + "}", 0644);
        const auto expected = declared ? qs(cli + "/" + entry) : qs(cli + "/bin/codex");
        // declaredEntrypoint() answers with nothing for a refused entry; the fallback to bin/codex
        // happens in detect().
        EXPECT_EQ(CodexInstallation::declaredEntrypoint(qs(cli)).has_value(), declared);
        EXPECT_EQ(detect({"apps"}).executablePath, expected);
    }

    // 512 characters are allowed, 513 are not; characters are user-perceived ones.
    const std::string stem = "vendor/" + std::string(200, 'c') + "/";
    // An e with a combining accent: two code points but one character to a reader. After 511
    // others it makes 512 characters, though 513 code units, and must still pass.
    const std::string accent = "e\u0301";
    for (const auto& [entry, declared] :
         std::vector<EntryCase>{{stem + std::string(512 - 208, 'd'), true},
                                {stem + std::string(513 - 208, 'd'), false},
                                {stem + std::string(511 - 208, 'd') + accent, true}}) {
        makeFile(cli + "/codex-package.json", R"({"entrypoint":")" + entry + "\"}", 0644);
        EXPECT_EQ(CodexInstallation::declaredEntrypoint(qs(cli)),
                  declared ? std::optional(qs(cli + "/" + entry)) : std::nullopt)
            << entry.size();
    }
}

TEST_F(CodexInstallationTest, TheManifestIsReadUpTo16384BytesAsAJsonObject)
{
    const auto app = bundle("apps", "Codex.app");
    const std::string cli = app + "/Contents/Resources/codex-cli";
    makeFile(cli + "/bin/codex", "#!/bin/sh\n");
    makeFile(cli + "/native/codex", "#!/bin/sh\n");
    const std::string entry = R"({"entrypoint":"native/codex","padding":")";
    // Fills the manifest with spaces to exactly the given size; the 2 stands for the closing quote
    // and brace. The opening text is 40 bytes, so 16384 takes 16342 spaces and stays valid JSON.
    // One byte more is refused whole, not cut short.
    const auto padded = [&](std::size_t size) {
        return entry + std::string(size - entry.size() - 2, ' ') + "\"}";
    };
    // Beyond size, a trailing comma, an array at the top, an entry point that is a number and a
    // repeated key each lead back to bin/codex. With the repeated key, the first value is not
    // used.
    const std::vector<std::pair<std::string, bool>> manifests{
        {padded(16384), true},
        {padded(16385), false},
        {R"({"entrypoint":"native/codex",})", false},
        {R"(["native/codex"])", false},
        {R"({"entrypoint":7})", false},
        {R"({"entrypoint":"native/codex","entrypoint":"bin/codex"})", false},
    };
    for (const auto& [manifest, declared] : manifests) {
        SCOPED_TRACE(manifest.substr(0, 60) + " " + std::to_string(manifest.size()));
        makeFile(cli + "/codex-package.json", manifest, 0644);
        EXPECT_EQ(detect({"apps"}).executablePath, qs(cli + (declared ? "/native/codex" : "/bin/codex")));
    }
}

TEST_F(CodexInstallationTest, LinksMustStayInsideTheirContainer)
{
    makeFile(path("outside/codex"), "#!/bin/sh\n");
    const auto app = bundle("apps", "Codex.app");
    const std::string cli = app + "/Contents/Resources/codex-cli";
    // Inside the bundle but outside codex-cli, which separates the two containers the links below
    // are held to.
    makeFile(app + "/Contents/MacOS/codex", "#!/bin/sh\n");
    makeFile(cli + "/bin/codex-fallback", "#!/bin/sh\n");
    fs::create_directories(cli + "/bin");

    // An entry point inside codex-cli that links out of it is refused.
    fs::create_symlink(path("outside/codex"), cli + "/escape");
    makeFile(cli + "/codex-package.json", R"({"entrypoint":"escape"})", 0644);
    EXPECT_EQ(CodexInstallation::declaredEntrypoint(qs(cli)), std::nullopt);
    // Staying in the bundle is not enough for a declared entry point: its target has to lie within
    // codex-cli.
    fs::create_symlink(app + "/Contents/MacOS/codex", cli + "/within");
    makeFile(cli + "/codex-package.json", R"({"entrypoint":"within"})", 0644);
    EXPECT_EQ(CodexInstallation::declaredEntrypoint(qs(cli)), std::nullopt);
    // A link that stays within codex-cli is accepted and reported by its own path, not its
    // target's.
    fs::create_symlink(cli + "/bin/codex-fallback", cli + "/inside");
    makeFile(cli + "/codex-package.json", R"({"entrypoint":"inside"})", 0644);
    EXPECT_EQ(CodexInstallation::declaredEntrypoint(qs(cli)), qs(cli + "/inside"));
    EXPECT_EQ(detect({"apps"}).executablePath, qs(cli + "/inside"));
    // Without a manifest the search turns to bin/codex, which the next steps replace.
    fs::remove(cli + "/codex-package.json");

    // bin/codex may link elsewhere in the bundle, never out of it.
    fs::create_symlink(path("outside/codex"), cli + "/bin/codex");
    EXPECT_EQ(detect({"apps"}).executablePath, std::nullopt);
    // The old link has to go first, since create_symlink fails on an existing path.
    fs::remove(cli + "/bin/codex");
    fs::create_symlink(app + "/Contents/MacOS/codex", cli + "/bin/codex");
    EXPECT_EQ(detect({"apps"}).executablePath, qs(cli + "/bin/codex"));

    // A manifest that is itself a link out of codex-cli is not read.
    fs::remove(cli + "/bin/codex");
    // This manifest names "inside", which was accepted above, so only the link to the manifest
    // itself can cause the refusal.
    makeFile(path("outside/codex-package.json"), R"({"entrypoint":"inside"})", 0644);
    fs::create_symlink(path("outside/codex-package.json"), cli + "/codex-package.json");
    EXPECT_EQ(CodexInstallation::declaredEntrypoint(qs(cli)), std::nullopt);

    // The first argument is the path, the second its container. A container does not contain
    // itself; a sibling such as Codex.appx/y shares the leading text but is not inside; and dotted
    // parts are resolved before comparing.
    EXPECT_FALSE(CodexInstallation::contained(qs(app), qs(app)));
    EXPECT_FALSE(CodexInstallation::contained(qs(app + "x/y"), qs(app)));
    EXPECT_TRUE(CodexInstallation::contained(qs(app + "/Contents/../Contents/Info.plist"), qs(app)));
}

// A version is kept unchanged or dropped whole, never trimmed. Forty characters pass and 41 do
// not; spaces, parentheses, underscores and a full-width digit are refused, and an empty string
// counts as no version.
TEST_F(CodexInstallationTest, VersionsPassOnlyTheVersionRule)
{
    const std::vector<std::pair<std::optional<QString>, bool>> cases{
        {u"26.115.0-beta+build.7"_s, true},
        {QString(40, u'9'), true},
        {QString(41, u'9'), false},
        {u"1.0 (1234)"_s, false},
        {u"1.0(1)"_s, false},
        {u"1.0_1"_s, false},
        {u"１.0"_s, false},
        {QString(), false},
        {std::nullopt, false},
    };
    for (const auto& [version, kept] : cases)
        EXPECT_EQ(CodexInstallation::safeVersion(version), kept ? version : std::nullopt)
            << version.value_or(u"(none)"_s).toStdString();

    // A number-typed value counts as absent.
    bundle("numbers", "Codex.app", "com.openai.codex", "<real>26.1</real>");
    const auto found = detect({"numbers"});
    EXPECT_EQ(found.version, std::nullopt);
    EXPECT_EQ(found.diagnosticSummary(),
              u"applicationFound=true; executableFound=false; executableSource=none; appVersion=unknown"_s);
}

// These names appear as executableSource in the diagnostic summary, so renaming a case changes
// that text. Lookup is case-sensitive: "Command" does not find command.
TEST(CodexInstallationSource, RawValuesAreTheCaseNames)
{
    EXPECT_EQ(rawValueString(Source::packagedCLI), u"packagedCLI"_s);
    EXPECT_EQ(enumFromRawValue<Source>(u"legacyBundle"), Source::legacyBundle);
    EXPECT_EQ(enumFromRawValue<Source>(u"Command"), std::nullopt);
}

} // namespace

} // namespace codexInstallationTest

// Installing the relay tool: only from a matching build, never over a file it did not install.
#include "core/hooks/AgentHookInstaller.h"

#include "TypedFailure.h"
#include "core/hooks/AgentConfigSnapshot.h"
#include "core/hooks/AgentHookInstallerFiles.h"
#include "core/storage/AppDataLease.h"
#include "core/storage/ArchiveTemporarySweep.h"
#include "testsupport/BuildPaths.h"
#include "testsupport/LockHolder.h"
#include "testsupport/Processes.h"
#include "testsupport/TemporaryDirectory.h"

#include <QProcess>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace agentHookInstallerTest {

using namespace ferrolune;
using namespace ferrolune::test;
using Case = AgentHookInstallErrorCase;
using nlohmann::json;

namespace {

// The fixture's builds carry this identifier, and SetUp names it to the installer as the preview
// one, which the "qa" profile is checked against.
const std::string appId = "app.ferrolune.Ferrolune.Preview";

// Uses lstat, so a symbolic link would show up as itself and not as its target. On failure it
// records the error and returns a zeroed struct, and the caller's comparison goes on with zeros.
struct stat statusOf(const std::string& path)
{
    struct stat status
    {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

// Files an install may create before it is killed as it creates the next one.
int filesBeforeKill = 0;

// Counts down and kills on the call that finds zero: with 2, the first two files pass and the
// third call raises. SIGKILL cannot be caught, so no destructor gets to clean up, just as in a
// real kill.
void killAtFileCreation(const std::string&)
{
    if (filesBeforeKill-- == 0)
        ::raise(SIGKILL);
}

// A temporary directory holds a stand-alone build in libexec and a data directory beside it. Each
// test starts from a valid "qa" build with version 1 of the tool, breaks one thing, and looks at
// the error case and at what is left in the bin directory. The tool is plain text, because the
// installer judges it by its bytes and digest.
class AgentHookInstallerTest : public ::testing::Test
{
protected:
    AgentHookInstallerTest()
    {
        ::mkdir(bundle().c_str(), 0755);
        ::mkdir(data().c_str(), 0700);
        // Both setters write into the bundle, so its directory has to exist first. The installer
        // member is already constructed here, which lets setTool give it a verifier.
        setBuild("qa", appId, data());
        setTool("tool version 1");
    }

    std::string bundle() const { return m_directory.file("libexec"); }
    std::string data() const { return m_directory.file("data"); }
    // Not created by the fixture: the installer has to make this directory and bin below it, with
    // their modes.
    std::string root() const { return data() + "/official-hooks"; }
    std::string bin(const std::string& name = {}) const
    {
        return root() + "/bin" + (name.empty() ? "" : "/" + name);
    }

    // Without a data directory the key is left out altogether and not written as null. Calling
    // this again replaces the whole file.
    void setBuild(const std::string& profile, const std::string& identifier,
                  const std::optional<std::string>& dataDirectory)
    {
        json keys = {{"CFBundleIdentifier", identifier}, {"FerroluneBuildProfile", profile}};
        if (dataDirectory)
            keys["FerroluneDataDirectory"] = *dataDirectory;
        writeFile(bundle() + "/build-info.json", keys.dump());
    }

    void setTool(const std::string& bytes)
    {
        writeFile(bundle() + "/ferrolune-hook", bytes);
        ::chmod((bundle() + "/ferrolune-hook").c_str(), 0755);
        // The verifier is bound to the digest of these bytes, so a tool set here passes the
        // signature check. A test that wants a mismatch has to set `verify` after this call.
        m_installer.verify = AgentHookInstaller::builtInSignature(appId, sha256Hex(bytes));
    }

    // Plans and installs in one go, so nothing can change between the two steps. Tests about such
    // changes call plan and install themselves.
    AgentHookInstallation install() const { return m_installer.install(m_installer.plan(bundle(), root())); }

    // Lists files with the prefix an install gives its unfinished work. A finished or cleanly
    // refused install leaves none; a killed one does.
    std::vector<std::string> temporaries() const
    {
        std::vector<std::string> found;
        for (const auto& name : directoryEntries(bin()))
            if (name.starts_with(".hook-"))
                found.push_back(name);
        return found;
    }

    TemporaryDirectory m_directory;
    // Starts with an empty verifier, which the constructor fills through setTool before a test can
    // plan anything.
    AgentHookInstaller m_installer{AgentHookInstaller::Verify()};

    void SetUp() override
    {
        // Points the default data directory into the temporary one, so the profile checks compare
        // against a path of the test and not the user's own.
        m_installer.defaultDataDirectory = m_directory.file("default");
        m_installer.previewBundleIdentifier = appId;
    }
};

TEST_F(AgentHookInstallerTest, InstallsOnceAndThenWritesNothing)
{
    const auto first = install();
    EXPECT_TRUE(first.didChange);
    EXPECT_EQ(first.executablePath, bin("ferrolune-hook"));
    EXPECT_EQ(readFile(bin("ferrolune-hook")), "tool version 1");
    // The mask drops the file type from st_mode and keeps the permission and special bits, so a
    // stray set-user-ID bit would fail the test as well.
    EXPECT_EQ(statusOf(root()).st_mode & 07777, 0700u);
    EXPECT_EQ(statusOf(bin()).st_mode & 07777, 0700u);
    EXPECT_EQ(statusOf(bin("ferrolune-hook")).st_mode & 07777, 0700u);
    EXPECT_EQ(statusOf(bin(".ferrolune-hook-owner.json")).st_mode & 07777, 0600u);
    const json record = json::parse(readFile(bin(".ferrolune-hook-owner.json")));
    // Compares the whole object, so an extra key fails too. A "qa" record has no "team", unlike
    // the record of a signed release further down.
    EXPECT_EQ(record, (json{{"schemaVersion", 1},
                            {"bundleIdentifier", appId},
                            {"profile", "qa"},
                            {"sha256", sha256Hex("tool version 1")}}));
    // A first install has nothing to keep, so there is no previous copy, and no temporary file is
    // left either.
    EXPECT_EQ(directoryEntries(bin()),
              (std::vector<std::string>{".ferrolune-hook-owner.json", "ferrolune-hook"}));

    // Equal bytes would not show that nothing was written: a file put in place by a rename has the
    // same content but a new inode number. Both numbers must stay the same.
    const auto tool = statusOf(bin("ferrolune-hook")).st_ino;
    const auto owner = statusOf(bin(".ferrolune-hook-owner.json")).st_ino;
    const auto second = install();
    EXPECT_FALSE(second.didChange);
    EXPECT_EQ(second.sha256, sha256Hex("tool version 1"));
    EXPECT_EQ(statusOf(bin("ferrolune-hook")).st_ino, tool);
    EXPECT_EQ(statusOf(bin(".ferrolune-hook-owner.json")).st_ino, owner);
}

TEST_F(AgentHookInstallerTest, KeepsThePreviousToolOnUpdate)
{
    install();
    setTool("tool version 2");
    EXPECT_TRUE(install().didChange);
    EXPECT_EQ(readFile(bin("ferrolune-hook")), "tool version 2");
    // The kept copy is named after the digest of its own bytes, so its name alone tells what it
    // must contain.
    EXPECT_EQ(readFile(bin("ferrolune-hook.previous-" + sha256Hex("tool version 1"))), "tool version 1");
    EXPECT_EQ(json::parse(readFile(bin(".ferrolune-hook-owner.json")))["sha256"],
              sha256Hex("tool version 2"));
    EXPECT_TRUE(temporaries().empty());
    // Back to the first version: its previous copy is reused for the second.
    setTool("tool version 1");
    EXPECT_TRUE(install().didChange);
    setTool("tool version 2");
    EXPECT_TRUE(install().didChange);
    // A previous name holding other bytes is not ours to trust.
    writeFile(bin("ferrolune-hook.previous-" + sha256Hex("tool version 2")), "other");
    ::chmod(bin("ferrolune-hook.previous-" + sha256Hex("tool version 2")).c_str(), 0700);
    // Moving from version 2 to 3 has to keep version 2 under the very name that now holds "other".
    // The install refuses before it touches the tool, so version 2 stays in place.
    setTool("tool version 3");
    EXPECT_EQ(installFailure([&] { install(); }), Case::conflict);
    EXPECT_EQ(readFile(bin("ferrolune-hook")), "tool version 2");
}

TEST_F(AgentHookInstallerTest, RefusesAnInstalledStateItCannotProve)
{
    install();
    const std::string record = readFile(bin(".ferrolune-hook-owner.json"));
    // In each row the tool and its record no longer vouch for each other. A tool without a record
    // is refused here because its bytes are foreign; with the bundle's own bytes it would be
    // accepted, as the repair test below shows.
    const std::vector<std::pair<const char*, std::function<void()>>> rows = {
        {"tool changed", [&] { writeFile(bin("ferrolune-hook"), "edited"); }},
        {"record without tool", [&] { ::unlink(bin("ferrolune-hook").c_str()); }},
        {"record of schema 2",
         [&] {
             json changed = json::parse(record);
             changed["schemaVersion"] = 2;
             writeFile(bin(".ferrolune-hook-owner.json"), changed.dump());
         }},
        {"foreign tool without record",
         [&] {
             writeFile(bin("ferrolune-hook"), "foreign");
             ::unlink(bin(".ferrolune-hook-owner.json").c_str());
         }},
        {"record of another profile",
         [&] {
             json changed = json::parse(record);
             changed["profile"] = "preview";
             writeFile(bin(".ferrolune-hook-owner.json"), changed.dump());
         }},
    };
    for (const auto& [name, arrange] : rows) {
        // Every row starts from a good pair again, otherwise the damage of one row would hide what
        // the next one does.
        writeFile(bin("ferrolune-hook"), "tool version 1");
        ::chmod(bin("ferrolune-hook").c_str(), 0700);
        writeFile(bin(".ferrolune-hook-owner.json"), record);
        arrange();
        // The refusal already comes from planning, so a caller learns of it before anything is
        // written.
        EXPECT_EQ(installFailure([&] { m_installer.plan(bundle(), root()); }), Case::conflict) << name;
    }
}

TEST_F(AgentHookInstallerTest, RepairsAMissingOwnerRecordOnly)
{
    install();
    const auto tool = statusOf(bin("ferrolune-hook")).st_ino;
    ::unlink(bin(".ferrolune-hook-owner.json").c_str());
    // The result speaks of the tool only: false is returned although the owner record is written
    // again. The unchanged inode below shows that the tool itself was not replaced.
    EXPECT_FALSE(install().didChange);
    EXPECT_EQ(statusOf(bin("ferrolune-hook")).st_ino, tool);
    EXPECT_EQ(json::parse(readFile(bin(".ferrolune-hook-owner.json")))["sha256"],
              sha256Hex("tool version 1"));
}

TEST_F(AgentHookInstallerTest, RefusesChangesAfterThePlan)
{
    install();
    setTool("tool version 2");
    const std::vector<std::pair<const char*, std::function<void()>>> rows = {
        {"same bytes, new inode",
         [&] {
             // Copying and renaming gives the same bytes and mode under a new inode, so only the
             // file's identity has changed since the plan. A comparison of contents would miss
             // this.
             writeFile(bin("copy"), readFile(bin("ferrolune-hook")));
             ::chmod(bin("copy").c_str(), 0700);
             ::rename(bin("copy").c_str(), bin("ferrolune-hook").c_str());
         }},
        {"source changed", [&] { setTool("tool version 3"); }},
    };
    for (const auto& [name, change] : rows) {
        // The plan has to be made afresh for each row, before the change, since it is what the
        // install compares the disk with.
        const auto plan = m_installer.plan(bundle(), root());
        change();
        // In the second row setTool also renews the verifier, so version 3 would pass the
        // signature check. The conflict arises because the plan was made for version 2.
        EXPECT_EQ(installFailure([&] { m_installer.install(plan); }), Case::conflict) << name;
        EXPECT_EQ(readFile(bin("ferrolune-hook")), "tool version 1") << name;
        // Puts the source back for the next row, which has to plan an update to version 2 again.
        setTool("tool version 2");
    }
}

TEST_F(AgentHookInstallerTest, ChecksTheBuildProfile)
{
    const std::string defaultDirectory = m_directory.file("default");
    // Production needs its own identifier and no data directory. A "qa" build needs a data
    // directory that contains the root and is neither the default one nor inside it. Each row
    // breaks one of these rules, or names a profile that does not exist.
    const std::vector<std::tuple<const char*, std::string, std::string, std::optional<std::string>>> rows = {
        {"production with a data directory", "production", "app.ferrolune.Ferrolune", data()},
        {"production with the preview id", "production", appId, std::nullopt},
        {"qa without a data directory", "qa", appId, std::nullopt},
        {"qa in the default directory", "qa", appId, defaultDirectory},
        {"qa inside the default directory", "qa", appId, defaultDirectory + "/qa"},
        {"qa not holding the root", "qa", appId, m_directory.file("elsewhere")},
        {"unknown profile", "beta", appId, data()},
    };
    for (const auto& [name, profile, identifier, dataDirectory] : rows) {
        setBuild(profile, identifier, dataDirectory);
        EXPECT_EQ(installFailure([&] { m_installer.plan(bundle(), root()); }), Case::invalidProfile) << name;
    }
    // A valid profile is restored first, so the two refusals below can only come from the path.
    setBuild("qa", appId, data());
    EXPECT_EQ(installFailure([&] { m_installer.plan(bundle(), bundle() + "/official-hooks"); }),
              Case::unsafePath);
    // This names the same directory as the usual root. It is refused for its spelling: a path with
    // a "." part is not accepted.
    EXPECT_EQ(installFailure([&] { m_installer.plan(bundle(), data() + "/./official-hooks"); }),
              Case::unsafePath);
}

TEST_F(AgentHookInstallerTest, TrustsOnlyAMatchingPair)
{
    // The flags are given by position: the first one after the team says ad hoc, the second one
    // hardened runtime. The two constants are the pairs' valid starting points, and the rows
    // change one property at a time.
    const AgentHookVerifiedSignature adHocApp{"id", std::nullopt, true, false, false};
    const AgentHookVerifiedSignature signedApp{"id", "TEAM", false, true, true};
    // Takes the app's signature by value, so the suffix goes onto a copy: "id" gives "id.hook",
    // the identifier the tool of that app must have.
    const auto helper = [](AgentHookVerifiedSignature app) {
        app.identifier += ".hook";
        return app;
    };
    // An empty last column means that the pair is accepted. "ad hoc production" and "signed test
    // build" reuse the two accepted pairs and swap only the profile, so a pair that is fine for
    // one kind of build is refused for the other.
    const std::vector<std::tuple<const char*, AgentHookVerifiedSignature, AgentHookVerifiedSignature,
                                 std::string, std::optional<Case>>>
        rows = {
            {"ad hoc test build", adHocApp, helper(adHocApp), "qa", std::nullopt},
            {"signed production build", signedApp, helper(signedApp), "production", std::nullopt},
            {"wrong identifier", adHocApp, adHocApp, "qa", Case::wrongIdentity},
            {"other team", signedApp, helper({"id", "OTHER", false, true, true}), "production",
             Case::wrongIdentity},
            {"ad hoc production", adHocApp, helper(adHocApp), "production", Case::untrustedSignature},
            {"no hardened runtime", signedApp, helper({"id", "TEAM", false, false, true}), "production",
             Case::untrustedSignature},
            {"signed test build", signedApp, helper(signedApp), "qa", Case::untrustedSignature},
        };
    for (const auto& row : rows) {
        const auto check = [&] {
            AgentHookInstaller::validatePair(std::get<1>(row), std::get<2>(row), std::get<3>(row));
        };
        // The failure is an optional, so the same comparison covers the rows that must throw and
        // those that must not.
        EXPECT_EQ(installFailure(check), std::get<4>(row)) << std::get<0>(row);
    }
    // Without a compiled-in key a production build trusts the ad hoc pair its digest proved, and
    // still refuses a pair that does not belong together.
    const auto unsignedProduction = [&](const AgentHookVerifiedSignature& tool) {
        return installFailure([&] { AgentHookInstaller::validatePair(adHocApp, tool, "production", false); });
    };
    EXPECT_EQ(unsignedProduction(helper(adHocApp)), std::nullopt);
    EXPECT_EQ(unsignedProduction(adHocApp), Case::wrongIdentity);
    // Both sides are ad hoc and the identifiers fit, but the tool names a team and the app names
    // none, so they do not belong together.
    EXPECT_EQ(unsignedProduction(helper({"id", "TEAM", true, false, false})), Case::wrongIdentity);
}

TEST_F(AgentHookInstallerTest, RejectsAToolThatIsNotThisBuilds)
{
    // The bundle stays as it was and the verifier changes: first it expects another digest, then
    // another identifier. A wrong digest is a matter of signature, a wrong identifier one of
    // identity.
    m_installer.verify = AgentHookInstaller::builtInSignature(appId, sha256Hex("tool version 0"));
    EXPECT_EQ(installFailure([&] { m_installer.plan(bundle(), root()); }), Case::untrustedSignature);
    m_installer.verify = AgentHookInstaller::builtInSignature("app.other", sha256Hex("tool version 1"));
    EXPECT_EQ(installFailure([&] { m_installer.plan(bundle(), root()); }), Case::wrongIdentity);
}

TEST(AgentHookInstaller, KnowsTheToolBuiltWithIt)
{
    // Made without arguments, so it uses the verifier compiled into the installer, not the
    // fixture's. The real tool must therefore already be in the build directory.
    const AgentHookInstaller installer;
    const auto tool = installer.verify(test::binaryDirectory() + "/ferrolune-hook");
    EXPECT_EQ(tool.identifier, std::string(AgentHookInstaller::bundleIdentifier) + ".hook");
    EXPECT_TRUE(tool.adHoc);
    TemporaryDirectory directory;
    std::string bytes = readFile(test::binaryDirectory() + "/ferrolune-hook");
    // Flips one bit in the middle. The length stays the same, so a check of the size or of the
    // file's start would not notice.
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 1);
    writeFile(directory.file("ferrolune-hook"), bytes);
    EXPECT_EQ(installFailure([&] { installer.verify(directory.file("ferrolune-hook")); }),
              Case::untrustedSignature);
}

// A fresh Ed25519 key made by the openssl tool: its public key as hexadecimal digits, and the
// signature of `text` with it.
struct ReleaseKey
{
    // Hexadecimal text, 64 digits for the 32 bytes of the key. The signature below is kept as the
    // raw bytes openssl wrote.
    std::string publicKey;
    std::string signature;
};

// All files begin with `name`, so two keys can be made in one directory. The steps depend on each
// other: the private key comes first, then the public key taken from it, then the signature.
ReleaseKey makeKey(const TemporaryDirectory& directory, const std::string& name, const std::string& text)
{
    // Waits for openssl to end, because the next step reads the file this one writes. A failed
    // step is recorded but does not stop the function.
    const auto run = [](const QStringList& arguments) {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), arguments);
        EXPECT_TRUE(openssl.waitForFinished(30000));
        EXPECT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    };
    const auto file = [&](const char* suffix) {
        return QString::fromStdString(directory.file(name + suffix));
    };
    writeFile(directory.file(name + ".txt"), text);
    run({QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("ed25519"),
         QStringLiteral("-out"), file(".pem")});
    run({QStringLiteral("pkey"), QStringLiteral("-in"), file(".pem"), QStringLiteral("-pubout"),
         QStringLiteral("-outform"), QStringLiteral("DER"), QStringLiteral("-out"), file(".der")});
    // Ed25519 signs the message itself and not a digest made beforehand, which is why the text is
    // passed with -rawin from a file.
    run({QStringLiteral("pkeyutl"), QStringLiteral("-sign"), QStringLiteral("-rawin"),
         QStringLiteral("-inkey"), file(".pem"), QStringLiteral("-in"), file(".txt"), QStringLiteral("-out"),
         file(".sig")});
    const std::string der = readFile(directory.file(name + ".der"));
    // The DER form of an Ed25519 public key is a fixed header followed by the 32 key bytes: of 44
    // bytes, substr starts at 12. Were the file shorter than 32 bytes, the subtraction would wrap
    // around and substr would throw.
    const std::string raw = der.substr(der.size() - 32);
    return {QByteArray::fromStdString(raw).toHex().toStdString(), readFile(directory.file(name + ".sig"))};
}

TEST_F(AgentHookInstallerTest, InstallsAReleaseSignedWithItsKey)
{
    // What gets signed is the digest as hexadecimal text, not the tool itself. Both keys sign the
    // same text, so the foreign signature differs by its key alone.
    const std::string digest = sha256Hex("tool version 1");
    const ReleaseKey release = makeKey(m_directory, "release", digest);
    const ReleaseKey foreign = makeKey(m_directory, "foreign", digest);
    setBuild("production", AgentHookInstaller::bundleIdentifier, std::nullopt);
    writeFile(bundle() + "/ferrolune-hook.sig", release.signature);
    // Only the key varies between calls; identifier and digest always fit the tool. Each refusal
    // below is thus due to the key or the signature file.
    const auto withKey = [&](const std::string& key) {
        m_installer.verify =
            AgentHookInstaller::builtInSignature(AgentHookInstaller::bundleIdentifier, digest, key);
    };
    // The signature in the bundle is sound but was made with the other key.
    withKey(foreign.publicKey);
    EXPECT_EQ(installFailure([&] { m_installer.plan(bundle(), root()); }), Case::untrustedSignature);
    // An unsigned build of the same tool cannot pass as a release.
    withKey({});
    EXPECT_EQ(installFailure([&] { m_installer.plan(bundle(), root()); }), Case::untrustedSignature);
    std::string flipped = release.signature;
    flipped[5] = static_cast<char>(flipped[5] ^ 1);
    writeFile(bundle() + "/ferrolune-hook.sig", flipped);
    // The right key again, now with one bit of the signature flipped. The good signature has to be
    // written back before the install can succeed.
    withKey(release.publicKey);
    EXPECT_EQ(installFailure([&] { m_installer.plan(bundle(), root()); }), Case::untrustedSignature);

    writeFile(bundle() + "/ferrolune-hook.sig", release.signature);
    EXPECT_TRUE(install().didChange);
    const json record = json::parse(readFile(bin(".ferrolune-hook-owner.json")));
    EXPECT_EQ(record["profile"], "production");
    // A signed release puts a ten-character team into its record. Only the length is checked, as
    // the key is new in each run.
    EXPECT_EQ(record["team"].get<std::string>().size(), 10u);
}

TEST_F(AgentHookInstallerTest, FailsAtOnceWhileAnotherInstallRuns)
{
    // Planned before the lock is taken, so the failure can only come from install. The root is
    // then made by hand, because the lock file lies in it and no install has run yet.
    const auto plan = m_installer.plan(bundle(), root());
    ::mkdir(root().c_str(), 0700);
    const LockHolder holder(root() + "/hook-install.lock");
    EXPECT_EQ(installFailure([&] { m_installer.install(plan); }), Case::busy);
}

TEST_F(AgentHookInstallerTest, NeverReplacesAToolSwappedInMeanwhile)
{
    install();
    setTool("tool version 2");
    // Writes beside the tool and renames over it, so the tool is swapped in one step for a file
    // with a new inode, the way another program would do it.
    const auto replaceTool = [this](const char* bytes) {
        writeFile(bin("other"), bytes);
        ::chmod(bin("other").c_str(), 0700);
        ::rename(bin("other").c_str(), bin("ferrolune-hook").c_str());
    };
    // Runs after all checks, just before the new tool is moved in. The install finds out that it
    // displaced a file it did not expect and puts it back, so "theirs" is in place again.
    m_installer.beforeExecutableExchange = [&] { replaceTool("theirs"); };
    EXPECT_EQ(installFailure([&] { install(); }), Case::conflict);
    EXPECT_EQ(readFile(bin("ferrolune-hook")), "theirs");
    EXPECT_TRUE(temporaries().empty());

    // Brings back the bytes the owner record speaks of, otherwise the next install would already
    // fail while planning.
    writeFile(bin("ferrolune-hook"), "tool version 1");
    ::chmod(bin("ferrolune-hook").c_str(), 0700);
    // The first hook is still set, so both swaps happen: "theirs" is displaced by the new tool,
    // and "theirs again" arrives before "theirs" can be put back. Neither may be lost, so the
    // later file keeps the name and the earlier one moves to conflicts.
    m_installer.beforeRecoveryExchange = [&] { replaceTool("theirs again"); };
    EXPECT_EQ(installFailure([&] { install(); }), Case::recoveryRequired);
    EXPECT_EQ(readFile(bin("ferrolune-hook")), "theirs again");
    const auto conflicts = directoryEntries(bin("conflicts"));
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(readFile(bin("conflicts/" + conflicts[0])), "theirs");
    // The rescued file loses its execute permission: it is kept for the user to look at, not to
    // run.
    EXPECT_EQ(statusOf(bin("conflicts/" + conflicts[0])).st_mode & 07777, 0600u);
}

// An update killed as it creates any of its files (point 0 to 2), or just before it moves the new
// tool in (point 3), leaves no partial file under a name of ours: the next install succeeds and
// the start-up sweep takes what the killed one left.
TEST_F(AgentHookInstallerTest, RecoversFromAnUpdateKilledAtEveryStep)
{
    const std::string previous = bin("ferrolune-hook.previous-" + sha256Hex("tool version 1"));
    for (int point = 0; point <= 3; ++point) {
        SCOPED_TRACE(point);
        // Each point starts from an empty root with version 1 installed, so what the previous
        // point left cannot help or hinder this one.
        std::filesystem::remove_all(root());
        setTool("tool version 1");
        install();
        setTool("tool version 2");
        // The update runs in a child process, since the signal ends the whole process. The parent
        // keeps its own installer and counter and then looks at the files.
        const pid_t child = forkQuietly();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // For points 0 to 2 the seam kills at the first, second or third file. With 3, all
            // three creations pass and the hook below kills just before the exchange.
            filesBeforeKill = point;
            const TestSeam<void(const std::string&)>::Scope seam(hookinstall::exclusiveFileCreated,
                                                                 killAtFileCreation);
            AgentHookInstaller killed = m_installer;
            killed.beforeExecutableExchange = [] { ::raise(SIGKILL); };
            // An exception must not leave this block, or the child would go on running the test as
            // a second copy. If the kill never happens, _exit ends the child normally and the
            // WIFSIGNALED check in the parent fails.
            try {
                killed.install(killed.plan(bundle(), root()));
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        // Whatever the point, the old tool is still whole under its name. At least one temporary
        // file must remain, which proves that the kill came in the middle of the work.
        EXPECT_EQ(readFile(bin("ferrolune-hook")), "tool version 1");
        EXPECT_FALSE(temporaries().empty());

        // The install must not stumble over the leftovers. Going through installFailure turns an
        // exception into a readable case and lets the loop go on to the next point.
        EXPECT_EQ(installFailure([&] { EXPECT_TRUE(install().didChange); }), std::nullopt);
        EXPECT_EQ(readFile(bin("ferrolune-hook")), "tool version 2");
        EXPECT_EQ(readFile(previous), "tool version 1");
        // The sweep works under a lease on the data directory, so the lease is taken first and
        // lives until the end of this round.
        const AppDataLease lease(QString::fromStdString(data()));
        EXPECT_TRUE(ArchiveTemporarySweep::run(lease).complete);
        EXPECT_TRUE(temporaries().empty());
        // Checked once more after the sweep, which must take the temporary files and leave the
        // installed tool alone.
        EXPECT_EQ(readFile(bin("ferrolune-hook")), "tool version 2");
    }
}

// A partial previous copy an older install left, a prefix of the tool, is replaced; any other
// content under that name stays a conflict.
TEST_F(AgentHookInstallerTest, ReplacesAPartialPreviousCopyOfItsOwn)
{
    const std::string previous = bin("ferrolune-hook.previous-" + sha256Hex("tool version 1"));
    // A copy that was cut short holds the first bytes of the tool: "tool ver" is 8 of the 14 bytes
    // of "tool version 1". That makes it a prefix and so replaceable, unlike the "other" in the
    // update test.
    for (const std::string partial : {"", "tool ver"}) {
        std::filesystem::remove_all(root());
        setTool("tool version 1");
        install();
        writeFile(previous, partial);
        ::chmod(previous.c_str(), 0700);
        // The update to version 2 is what needs version 1 under the previous name, so it meets the
        // partial copy there.
        setTool("tool version 2");
        EXPECT_EQ(installFailure([&] { install(); }), std::nullopt) << partial;
        // The copy is complete again, so its content fits the digest in its name.
        EXPECT_EQ(readFile(previous), "tool version 1");
        EXPECT_TRUE(temporaries().empty());
    }
}

} // namespace

} // namespace agentHookInstallerTest

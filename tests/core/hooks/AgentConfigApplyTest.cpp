// Previewing, applying and reading back a registration in a temporary home, on real files.
#include "RelayStub.h"
#include "TypedFailure.h"
#include "core/hooks/AgentConfigError.h"
#include "core/hooks/AgentConfigFiles.h"
#include "core/hooks/AgentConfigIntegration.h"
#include "core/hooks/KimiHookDocument.h"
#include "testsupport/LockHolder.h"
#include "testsupport/Processes.h"
#include "testsupport/TemporaryDirectory.h"

#include <QByteArray>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace agentConfigApplyTest {

using namespace ferrolune;
using namespace ferrolune::test;
using nlohmann::json;
using Case = AgentConfigErrorCase;
using Provider = AgentConfigProvider;

namespace {

class AgentConfigApplyTest : public ::testing::Test
{
protected:
    AgentConfigApplyTest() { placeRelayStub(root()); }

    std::string root() const { return m_home.file("data"); }
    std::string privateFile(const std::string& name, Provider provider = Provider::claude) const
    {
        return root() + "/private/" + std::string(rawValue(provider)) + "/" + name;
    }
    AgentConfigIntegration editor() const
    {
        return AgentConfigIntegration(m_home.path(), root(), root() + "/bin/ferrolune-hook");
    }
    static AgentConfigConsent consent(const AgentConfigPlan& plan) { return {plan.id, plan.provider, true}; }

    AgentConfigReceipt enable(Provider provider = Provider::claude, bool statusLine = false) const
    {
        const auto plan = editor().plan(provider, statusLine, false);
        return editor().apply(plan, consent(plan));
    }

    json connection(Provider provider = Provider::claude) const
    {
        return json::parse(readFile(privateFile("connection.json", provider)));
    }

    TemporaryDirectory m_home;
};

TEST_F(AgentConfigApplyTest, RefusesRootsOutsideTheHome)
{
    const std::string home = m_home.path();
    const std::vector<std::pair<const char*, AgentConfigIntegration>> rows = {
        {"home is /", AgentConfigIntegration("/", "/data", "/data/bin/ferrolune-hook")},
        {"data root outside", AgentConfigIntegration(home, "/var/data", "/var/data/bin/ferrolune-hook")},
        {"claude outside", AgentConfigIntegration(home, root(), root() + "/bin/ferrolune-hook",
                                                  {{Provider::claude, "/etc/claude"}})},
        {"launcher elsewhere", AgentConfigIntegration(home, root(), home + "/ferrolune-hook")},
    };
    for (const auto& row : rows) {
        const char* name = row.first;
        const AgentConfigIntegration& checked = row.second;
        EXPECT_EQ(configFailure([&] { checked.plan(Provider::claude, false, false); }), Case::unsafePath)
            << name;
        EXPECT_EQ(configFailure([&] { checked.registrationState(Provider::claude); }), Case::unsafePath)
            << name;
    }
    EXPECT_EQ(configFailure([&] { editor().plan(Provider::claude, false, true); }),
              Case::managedConfiguration);
}

TEST_F(AgentConfigApplyTest, EnablesThenFindsNothingToDoThenRemoves)
{
    const std::string settings = m_home.file(".claude/settings.json");
    const auto first = editor().plan(Provider::claude, true, false);
    EXPECT_FALSE(first.originalSHA256);
    EXPECT_FALSE(first.originalIdentity);
    EXPECT_TRUE(first.hasChanges);
    EXPECT_EQ(json::parse(first.preview)["hooks"].size(), 6u);
    const auto receipt = editor().apply(first, consent(first));
    EXPECT_TRUE(receipt.changed);
    EXPECT_FALSE(receipt.backupPath);
    EXPECT_EQ(receipt.resultingSHA256, sha256Hex(readFile(settings)));
    EXPECT_EQ(connection(),
              (json{{"enabled", true}, {"generation", first.generation}, {"schemaVersion", 1}}));
    EXPECT_EQ(json::parse(readFile(privateFile("original-statusline.json")))["statusLine"], json());
    const AgentConfigRegistrationState enabled{Provider::claude, first.generation, true, true, true};
    EXPECT_EQ(editor().registrationState(Provider::claude), enabled);

    const auto again = editor().plan(Provider::claude, true, false);
    EXPECT_EQ(again.generation, first.generation);
    EXPECT_FALSE(again.hasChanges);
    EXPECT_FALSE(again.requiresAction);
    EXPECT_FALSE(editor().apply(again, consent(again)).changed);

    const std::string enabledBytes = readFile(settings);
    const auto removal = editor().removalPlan(Provider::claude);
    EXPECT_NE(removal.generation, first.generation);
    const auto removed = editor().apply(removal, consent(removal));
    EXPECT_TRUE(removed.changed);
    EXPECT_EQ(readFile(settings), "{}\n");
    EXPECT_EQ(readFile(*removed.backupPath), enabledBytes);
    EXPECT_EQ(json::parse(readFile(*removed.backupPath + ".metadata.json"))["sha256"],
              sha256Hex(enabledBytes));
    EXPECT_FALSE(connection()["enabled"]);
    const auto state = editor().registrationState(Provider::claude);
    EXPECT_FALSE(state.hasOwnedRegistration);
    EXPECT_FALSE(state.isEnabled);
}

TEST_F(AgentConfigApplyTest, BacksUpKimiAsToml)
{
    ::mkdir(m_home.file(".kimi-code").c_str(), 0700);
    writeFile(m_home.file(".kimi-code/config.toml"), "model = 'k2'\n");
    const auto receipt = enable(Provider::kimi);
    ASSERT_TRUE(receipt.backupPath);
    EXPECT_TRUE(receipt.backupPath->ends_with(".toml"));
    EXPECT_EQ(readFile(*receipt.backupPath), "model = 'k2'\n");
    EXPECT_FALSE(readFile(*receipt.backupPath + ".metadata.json").empty());
    EXPECT_EQ(KimiHookDocument(readFile(m_home.file(".kimi-code/config.toml"))).entries().size(), 3u);
}

// Kimi Code's change is previewed as it stands in its TOML file: the tables the enable appends
// and the removal takes out, after the two sentences on what it does, and no status line.
TEST_F(AgentConfigApplyTest, PreviewsKimiInItsFilesFormat)
{
    ::mkdir(m_home.file(".kimi-code").c_str(), 0700);
    writeFile(m_home.file(".kimi-code/config.toml"), "model = 'k2'\n");
    const std::string formatting =
        "# Only Ferrolune's [[hooks]] tables are appended or taken out; every other line keeps its bytes.\n";
    const auto plan = editor().plan(Provider::kimi, false, false);
    const std::string enableHead =
        "# Enable official local turn start and interruption hooks\n" + formatting + "\n";
    ASSERT_TRUE(plan.preview.starts_with(enableHead)) << plan.preview;
    const std::string tables = plan.preview.substr(enableHead.size());
    EXPECT_EQ(plan.preview.find("statusLine"), std::string::npos);
    EXPECT_EQ(plan.preview.find('{'), std::string::npos);
    EXPECT_EQ(KimiHookDocument(tables).entries().size(), 3u);
    editor().apply(plan, consent(plan));
    // What the preview showed is what the file now ends with.
    const std::string written = readFile(m_home.file(".kimi-code/config.toml"));
    EXPECT_TRUE(written.ends_with(tables)) << written;

    const auto removal = editor().removalPlan(Provider::kimi);
    EXPECT_EQ(removal.preview, "# Remove exact Ferrolune-owned entries; preserve later user changes\n" +
                                   formatting + "\n" + tables);
}

TEST_F(AgentConfigApplyTest, RefusesAConsentThatDoesNotMatch)
{
    const auto plan = editor().plan(Provider::claude, false, false);
    auto otherEditor = editor();
    otherEditor.directories[Provider::cursor] = m_home.file(".other");
    const std::vector<std::pair<const char*, AgentConfigConsent>> rows = {
        {"no backup", {plan.id, plan.provider, false}},
        {"other plan", {"00000000-0000-4000-8000-000000000000", plan.provider, true}},
        {"other provider", {plan.id, Provider::cursor, true}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(configFailure([&] { editor().apply(plan, row.second); }), Case::consentRequired)
            << row.first;
    EXPECT_EQ(configFailure([&] { otherEditor.apply(plan, consent(plan)); }), Case::consentRequired);
    EXPECT_TRUE(directoryEntries(root()) == std::vector<std::string>{"bin"});
}

TEST_F(AgentConfigApplyTest, FailsAtOnceWhileALockIsHeld)
{
    const auto plan = editor().plan(Provider::claude, false, false);
    ::mkdir((root() + "/private").c_str(), 0700);
    ::mkdir((root() + "/private/claude").c_str(), 0700);
    for (const char* name : {".operation.lock", "connection.lock"}) {
        const LockHolder holder(privateFile(name));
        EXPECT_EQ(configFailure([&] { editor().apply(plan, consent(plan)); }), Case::busy) << name;
        EXPECT_NO_THROW(enable(Provider::cursor));
    }
    EXPECT_NO_THROW(editor().apply(plan, consent(plan)));
}

// A lock is a file like those the integration reads: larger than they may be, it is not taken.
TEST_F(AgentConfigApplyTest, RefusesALockLargerThanAFileItReads)
{
    const auto plan = editor().plan(Provider::claude, false, false);
    ::mkdir((root() + "/private").c_str(), 0700);
    ::mkdir((root() + "/private/claude").c_str(), 0700);
    for (const char* name : {".operation.lock", "connection.lock"}) {
        const int lock = ::open(privateFile(name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(lock, 0) << name;
        ASSERT_EQ(::ftruncate(lock, static_cast<off_t>(AgentConfigFiles::sizeLimit + 1)), 0);
        EXPECT_EQ(configFailure([&] { editor().apply(plan, consent(plan)); }), Case::unsafePath) << name;
        ASSERT_EQ(::ftruncate(lock, static_cast<off_t>(AgentConfigFiles::sizeLimit)), 0);
        ::close(lock);
    }
    EXPECT_NO_THROW(editor().apply(plan, consent(plan)));
}

TEST_F(AgentConfigApplyTest, RefusesAFileSavedAfterThePreview)
{
    ::mkdir(m_home.file(".claude").c_str(), 0700);
    writeFile(m_home.file(".claude/settings.json"), "{}");
    const auto plan = editor().plan(Provider::claude, false, false);
    writeFile(m_home.file(".claude/settings.json"), "{ }");
    EXPECT_EQ(configFailure([&] { editor().apply(plan, consent(plan)); }), Case::changed);
    EXPECT_TRUE(directoryEntries(privateFile("backups")).empty());
    EXPECT_EQ(readFile(m_home.file(".claude/settings.json")), "{ }");
}

TEST_F(AgentConfigApplyTest, NeedsAnExecutableRelayToEnable)
{
    const auto plan = editor().plan(Provider::claude, false, false);
    ::chmod((root() + "/bin/ferrolune-hook").c_str(), 0600);
    EXPECT_EQ(configFailure([&] { editor().apply(plan, consent(plan)); }), Case::unsafePath);
    ::unlink((root() + "/bin/ferrolune-hook").c_str());
    EXPECT_EQ(configFailure([&] { editor().apply(plan, consent(plan)); }), Case::unsafePath);
    EXPECT_TRUE(readFile(m_home.file(".claude/settings.json")).empty());
}

TEST_F(AgentConfigApplyTest, EndsARegistrationWhoseEntriesTheUserDeleted)
{
    enable();
    writeFile(m_home.file(".claude/settings.json"), "{\"model\": \"x\"}");
    const auto removal = editor().removalPlan(Provider::claude);
    EXPECT_FALSE(removal.hasChanges);
    EXPECT_TRUE(removal.requiresAction);
    EXPECT_EQ(removal.warnings.size(), 6u);
    EXPECT_FALSE(editor().apply(removal, consent(removal)).changed);
    EXPECT_EQ(readFile(m_home.file(".claude/settings.json")), "{\"model\": \"x\"}");
    EXPECT_FALSE(connection()["enabled"]);
    EXPECT_FALSE(editor().registrationState(Provider::claude).hasOwnedRegistration);
}

TEST_F(AgentConfigApplyTest, RollsBackItsRecordsWhenTheReplacementFails)
{
    enable();
    const std::string settings = m_home.file(".claude/settings.json");
    const std::string connectionBefore = readFile(privateFile("connection.json"));
    const std::string ownershipBefore = readFile(privateFile("ownership.json"));
    auto saving = editor();
    saving.beforeConfigurationExchange = [&] {
        writeFile(settings + ".new", "{\"saved\": true}");
        ::rename((settings + ".new").c_str(), settings.c_str());
    };
    const auto removal = saving.removalPlan(Provider::claude);
    EXPECT_EQ(configFailure([&] { saving.apply(removal, consent(removal)); }), Case::changed);
    EXPECT_EQ(readFile(settings), "{\"saved\": true}");
    EXPECT_EQ(readFile(privateFile("connection.json")), connectionBefore);
    EXPECT_EQ(readFile(privateFile("ownership.json")), ownershipBefore);

    // A first enable that fails leaves a disabled record of its generation beside the active ownership.
    auto cursor = editor();
    const std::string hooks = m_home.file(".cursor/hooks.json");
    ::mkdir(m_home.file(".cursor").c_str(), 0700);
    writeFile(hooks, "{}");
    cursor.beforeConfigurationExchange = [&] {
        writeFile(hooks + ".new", "{\"a\": 1}");
        ::rename((hooks + ".new").c_str(), hooks.c_str());
    };
    cursor.beforeConflictRecovery = [&] {
        writeFile(hooks + ".new", "{\"b\": 2}");
        ::rename((hooks + ".new").c_str(), hooks.c_str());
    };
    const auto plan = cursor.plan(Provider::cursor, false, false);
    EXPECT_EQ(configFailure([&] { cursor.apply(plan, consent(plan)); }), Case::recoveryRequired);
    EXPECT_EQ(readFile(hooks), "{\"b\": 2}");
    EXPECT_EQ(connection(Provider::cursor),
              (json{{"enabled", false}, {"generation", plan.generation}, {"schemaVersion", 1}}));
    EXPECT_TRUE(json::parse(readFile(privateFile("ownership.json", Provider::cursor)))["active"]);
    const auto conflicts = directoryEntries(privateFile("recovery", Provider::cursor));
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(readFile(privateFile("recovery/" + conflicts[0], Provider::cursor)), "{\"a\": 1}");
}

TEST_F(AgentConfigApplyTest, ChecksOwnershipRecords)
{
    enable(Provider::qwen);
    EXPECT_TRUE(editor().registrationState(Provider::qwen).isEnabled);
    json record = json::parse(readFile(privateFile("ownership.json", Provider::qwen)));
    const auto rewrite = [&](const json& changed, Provider provider = Provider::qwen) {
        writeFile(privateFile("ownership.json", provider), changed.dump());
    };
    // Entries written by an earlier release with "async": true still count as ours.
    json legacy = record;
    for (auto& hook : legacy["hooks"]) {
        const std::string event = hook["event"];
        json entry = editor().ownedEntry(Provider::qwen, event, record["generation"], true);
        hook["value"] = QByteArray::fromStdString(entry.dump()).toBase64().toStdString();
    }
    rewrite(legacy);
    EXPECT_NO_THROW(editor().registrationState(Provider::qwen));
    json empties = record;
    empties["originallyEmptyEvents"] = {"Stop"};
    rewrite(empties);
    EXPECT_NO_THROW(editor().registrationState(Provider::qwen));

    json inactive = record;
    inactive["active"] = false;
    json otherBytes = record;
    otherBytes["hooks"][0]["value"] = QByteArray("{}").toBase64().toStdString();
    json statusLine = record;
    statusLine["statusLine"] = QByteArray("{}").toBase64().toStdString();
    json otherEmpty = record;
    otherEmpty["originallyEmptyEvents"] = {"stop"};
    json emptyText = record;
    emptyText["originallyEmptyEvents"] = "Stop";
    for (const auto& changed : {inactive, otherBytes, statusLine, otherEmpty, emptyText}) {
        rewrite(changed);
        EXPECT_EQ(configFailure([&] { editor().registrationState(Provider::qwen); }),
                  Case::invalidConfiguration);
    }
    // A record of Claude Code kept in Cursor's directory.
    enable(Provider::claude);
    ::mkdir((root() + "/private/cursor").c_str(), 0700);
    writeFile(privateFile("ownership.json", Provider::cursor), readFile(privateFile("ownership.json")));
    EXPECT_EQ(configFailure([&] { editor().registrationState(Provider::cursor); }),
              Case::invalidConfiguration);
    // Active ownership without a connection record: owned, not enabled.
    ::unlink(privateFile("connection.json").c_str());
    const auto state = editor().registrationState(Provider::claude);
    EXPECT_TRUE(state.hasOwnedRegistration);
    EXPECT_FALSE(state.isEnabled);
    EXPECT_EQ(state.generation, json::parse(readFile(privateFile("ownership.json")))["generation"]);
}

// A full disk is the disk's failure, not the paths': it gets its own message and the agent's
// file stays as it was. The home is a small file system of the child's own, where one may be
// mounted.
TEST_F(AgentConfigApplyTest, ReportsAFullDiskAsAnIOFailure)
{
    const pid_t child = forkQuietly();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", m_home.path().c_str(), "tmpfs", 0, "size=4m,nr_inodes=64,mode=0700") != 0)
            ::_exit(77);
        for (const auto& directory : {root(), root() + "/bin", root() + "/private",
                                      root() + "/private/claude", m_home.file(".claude")})
            ::mkdir(directory.c_str(), 0700);
        writeFile(root() + "/bin/ferrolune-hook", "#!/bin/sh\nexit 0\n");
        ::chmod((root() + "/bin/ferrolune-hook").c_str(), 0700);
        writeFile(m_home.file(".claude/settings.json"), "{}");
        const auto plan = editor().plan(Provider::claude, false, false);
        for (int n = 0;; ++n) {
            const int file =
                ::open(m_home.file("filler-" + std::to_string(n)).c_str(), O_CREAT | O_WRONLY, 0600);
            if (file < 0)
                break;
            ::close(file);
        }
        const auto failure = configFailure([&] { editor().apply(plan, consent(plan)); });
        const bool kept = readFile(m_home.file(".claude/settings.json")) == "{}";
        ::_exit(failure == Case::ioFailure && kept ? 0 : failure ? 10 + static_cast<int>(*failure) : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no file system can be mounted here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 + the case given, 1 for none or a changed file";
}

// New content past the size limit is refused by the preview, before a backup or a record exists.
TEST_F(AgentConfigApplyTest, RefusesAnOversizedResultInThePreview)
{
    ::mkdir(m_home.file(".claude").c_str(), 0700);
    std::string settings = "{\"permissions\": {\"allow\": [";
    while (settings.size() < AgentConfigFiles::sizeLimit - 200)
        settings += "\"Bash(tool --flag)\", ";
    settings += "\"Read\"]}}\n";
    writeFile(m_home.file(".claude/settings.json"), settings);
    EXPECT_EQ(configFailure([&] { editor().plan(Provider::claude, true, false); }),
              Case::invalidConfiguration);
    struct stat status
    {};
    EXPECT_NE(::lstat(root().append("/private").c_str(), &status), 0);
    EXPECT_EQ(readFile(m_home.file(".claude/settings.json")), settings);
}

} // namespace

} // namespace agentConfigApplyTest

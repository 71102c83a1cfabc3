// The controller's background read and shared checks, on real hook data roots.
#include "core/hooks/OfficialHookReads.h"

#include "core/hooks/AgentConfigError.h"
#include "core/hooks/AgentHookInstallError.h"
#include "hooksupport/AgentHookFailure.h"
#include "testsupport/BuildPaths.h"
#include "testsupport/HookRoot.h"
#include "testsupport/LockHolder.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/relay/RelayRetry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace officialHookReadsTest {

using namespace ferrolune;
using namespace ferrolune::test;
using Provider = AgentHookProvider;
using Reads = OfficialHookReads;

namespace {

constexpr Instant now = 800'000'000;

class OfficialHookReadsTest : public ::testing::Test
{
protected:
    OfficialHookReadsTest()
    {
        ::mkdir(home().c_str(), 0700);
        ::mkdir(dataDirectory().c_str(), 0700);
    }

    // Quotes, spaces and a dollar sign must reach the relay unharmed.
    std::string home() const { return m_directory.file("it's a $HOME"); }
    std::string dataDirectory() const { return home() + "/data"; }
    Reads::Context context() const
    {
        return Reads::Context::resolve("/app", dataDirectory(), home(), false, {});
    }

    Reads::Batch read(bool sessions = true, const std::set<Provider>& blocked = {}) const
    {
        return Reads::readBatch(context(), {}, {}, {}, now - 10, now, sessions, false, blocked, nullptr);
    }

    void enable(Provider provider) const
    {
        const auto editor = context().editor();
        ::mkdir(context().root.c_str(), 0700);
        ::mkdir((context().root + "/bin").c_str(), 0700);
        const std::string launcher = context().root + "/bin/ferrolune-hook";
        if (::access(launcher.c_str(), X_OK) != 0) {
            writeFile(launcher, readFile(test::binaryDirectory() + "/ferrolune-hook"));
            ::chmod(launcher.c_str(), 0700);
        }
        const auto plan = editor.plan(provider, false, false);
        editor.apply(plan, {plan.id, provider, true});
    }

    TemporaryDirectory m_directory;
};

TEST_F(OfficialHookReadsTest, ReportsEveryProviderUnregisteredWithoutADataRoot)
{
    const auto batch = read();
    EXPECT_EQ(batch.registrations.size(), 6u);
    for (const auto& [provider, registration] : batch.registrations) {
        EXPECT_EQ(registration, Reads::Registration{});
        EXPECT_EQ(batch.boundaries.at(provider), now);
    }
    EXPECT_TRUE(batch.workers.empty());
    EXPECT_TRUE(batch.failures.empty());
    EXPECT_FALSE(batch.needsRetry);
}

TEST_F(OfficialHookReadsTest, FailsEveryProviderUnderALinkedAncestor)
{
    ::mkdir(m_directory.file("real").c_str(), 0700);
    ::mkdir(m_directory.file("real/official-hooks").c_str(), 0700);
    ::symlink(m_directory.file("real").c_str(), m_directory.file("linked").c_str());
    auto linked = context();
    linked.root = m_directory.file("linked/official-hooks");
    const auto batch = Reads::readBatch(linked, {}, {}, {}, now, now, true, true, {}, nullptr);
    ASSERT_EQ(batch.failures.size(), 6u);
    for (const auto& [provider, message] : batch.failures)
        EXPECT_EQ(message, "配置路径或权限未通过安全检查，请检查后重试。");
    EXPECT_TRUE(batch.workers.empty());
}

TEST_F(OfficialHookReadsTest, ReadsEachProviderOnItsOwn)
{
    enable(Provider::claude);
    enable(Provider::cursor);
    enable(Provider::qwen);
    // Cursor's record no longer matches what was written: only Cursor fails.
    writeFile(context().root + "/private/cursor/ownership.json", "{}");
    const auto batch = read(true, {Provider::qoder});
    EXPECT_TRUE(batch.workers.contains(Provider::claude));
    EXPECT_TRUE(batch.workers.contains(Provider::qwen));
    EXPECT_FALSE(batch.workers.contains(Provider::cursor));
    EXPECT_EQ(batch.failures, (std::map<Provider, std::string>{
                                  {Provider::cursor, "配置或接入记录无法验证，现有内容已保留。"}}));
    EXPECT_TRUE(batch.registrations.at(Provider::claude).enabled);
    EXPECT_FALSE(batch.registrations.contains(Provider::qoder));

    // Nothing wanted: registered but not read.
    const auto idle = read(false);
    EXPECT_TRUE(idle.workers.empty());
    EXPECT_TRUE(idle.registrations.at(Provider::claude).enabled);
}

TEST_F(OfficialHookReadsTest, RetriesABusyQueueWithoutAMessage)
{
    enable(Provider::claude);
    ::mkdir((context().root + "/events").c_str(), 0700);
    const LockHolder holder(context().root + "/events/queue.lock");
    const auto batch = read();
    EXPECT_TRUE(batch.needsRetry);
    EXPECT_TRUE(batch.failures.empty());
    EXPECT_FALSE(batch.boundaries.contains(Provider::claude));
}

TEST_F(OfficialHookReadsTest, RelaysAnEventFromTheWrittenCommandLine)
{
    enable(Provider::claude);
    const auto settings = nlohmann::json::parse(readFile(home() + "/.claude/settings.json"));
    const auto run = [&](const char* event, const std::string& input) {
        const std::string line = settings["hooks"][event][0]["hooks"][0]["command"];
        relayCommandLine(context().root, line, input);
    };
    const std::string turn = R"("session_id":"e2e","prompt_id":"p1")";
    run("UserPromptSubmit", R"({"hook_event_name":"UserPromptSubmit",)" + turn + "}");
    run("Stop", R"({"hook_event_name":"Stop",)" + turn + "}");
    const Instant later = currentInstant();
    const auto batch = Reads::readBatch(context(), {}, {}, {}, later - 60, later, true, false, {}, nullptr);
    ASSERT_TRUE(batch.failures.empty()) << batch.failures.begin()->second;
    ASSERT_TRUE(batch.workers.contains(Provider::claude));
    const auto completions = batch.workers.at(Provider::claude).reducer.completionObservations(later);
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].id, "claude:e2e");
}

// The once-a-second read takes a registration from the memo while nothing it was read from
// changed; a change by another program shows, a change in the same second too (the change time
// moves even when the size and the modification time are put back), and a record written
// moments ago is never trusted by its identity.
TEST_F(OfficialHookReadsTest, MemoReadsRegistrationsAgainOnlyAfterAChange)
{
    enable(Provider::claude);
    const auto editor = context().editor();
    const std::string connection = context().root + "/private/claude/connection.json";
    timespec later{};
    ::clock_gettime(CLOCK_REALTIME, &later);
    later.tv_sec += 60;
    OfficialHookReadsMemo memo([later] { return later; });
    const auto enabled = memo.registrationState(editor, Provider::claude);
    ASSERT_TRUE(enabled.isEnabled);
    EXPECT_EQ(memo.registrationState(editor, Provider::claude), enabled);
    EXPECT_EQ(memo.reads(), 1u);

    // Another program points the connection at another generation in place, within the same
    // second and keeping its size and modification time.
    struct stat before
    {};
    ASSERT_EQ(::stat(connection.c_str(), &before), 0);
    const std::string text = readFile(connection);
    std::string other = *enabled.generation;
    other.back() = other.back() == '0' ? '1' : '0';
    std::string changed = text;
    changed.replace(changed.find(*enabled.generation), other.size(), other);
    writeFile(connection, changed);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, connection.c_str(), times, 0), 0);
    const auto moved = memo.registrationState(editor, Provider::claude);
    EXPECT_EQ(moved.generation, other);
    EXPECT_FALSE(moved.isEnabled);
    writeFile(connection, text);
    EXPECT_EQ(memo.registrationState(editor, Provider::claude), enabled);
    EXPECT_EQ(memo.reads(), 3u);

    // A directory on the way that others may now write to is refused again.
    const std::string directory = context().root + "/private/claude";
    ::chmod(directory.c_str(), 0770);
    EXPECT_THROW(memo.registrationState(editor, Provider::claude), AgentConfigError);
    ::chmod(directory.c_str(), 0700);
    EXPECT_EQ(memo.registrationState(editor, Provider::claude), enabled);

    // By the real clock the records are seconds old: each read reads them.
    OfficialHookReadsMemo fresh;
    fresh.registrationState(editor, Provider::claude);
    fresh.registrationState(editor, Provider::claude);
    EXPECT_EQ(fresh.reads(), 2u);
}

TEST_F(OfficialHookReadsTest, RefusesManagedConfigurations)
{
    auto qa =
        Reads::Context::resolve("/app", dataDirectory(), home(), true, {{"CLAUDE_CONFIG_DIR", "/elsewhere"}});
    EXPECT_EQ(qa.root, dataDirectory() + "/hook-test-home/official-hooks");
    EXPECT_EQ(qa.directories.at(Provider::claude), dataDirectory() + "/hook-test-home/.claude");
    const std::map<std::string, std::string> managedQwen{{"QWEN_CODE_SYSTEM_SETTINGS_PATH", "/x"}};
    EXPECT_NO_THROW(Reads::rejectManaged(qa, Provider::qwen, managedQwen));
    EXPECT_THROW(Reads::rejectManaged(context(), Provider::qwen, managedQwen), AgentConfigError);
    EXPECT_NO_THROW(Reads::rejectManaged(qa, Provider::claude, {}));
    // Even a dangling link counts as a managed file.
    ::mkdir((qa.home).c_str(), 0700);
    ::mkdir((qa.home + "/etc").c_str(), 0700);
    ::mkdir((qa.home + "/etc/claude-code").c_str(), 0700);
    ::symlink("/nowhere", (qa.home + "/etc/claude-code/managed-settings.json").c_str());
    EXPECT_THROW(Reads::rejectManaged(qa, Provider::claude, {}), AgentConfigError);
    EXPECT_NO_THROW(Reads::rejectManaged(qa, Provider::kimi, {}));
}

TEST(OfficialHookReads, ValidatesTheSpellingOfPrivatePaths)
{
    const std::vector<std::string> refused = {"",       "/",       "relative", "/a//b",
                                              "/a/./b", "/a/../b", "/a/",      std::string("/a\0b", 4)};
    for (const auto& path : refused)
        EXPECT_THROW(Reads::validateSpelling(path), AgentConfigError) << path;
    EXPECT_NO_THROW(Reads::validateSpelling("/home/it's a $HOME/.claude"));
}

TEST(OfficialHookReads, TakesAgentDirectoriesOnlyFromAbsolutePathsInsideTheHome)
{
    const std::string home = "/home/real";
    struct Case
    {
        const char* name;
        std::map<std::string, std::string> environment;
        std::optional<std::string> claude; // none: refused
    };
    const std::vector<Case> cases = {
        {"absent", {}, home + "/.claude"},
        {"empty counts as absent", {{"CLAUDE_CONFIG_DIR", ""}}, home + "/.claude"},
        {"inside the home", {{"CLAUDE_CONFIG_DIR", home + "/cfg/claude"}}, home + "/cfg/claude"},
        {"under the home as $HOME spells it", {{"CLAUDE_CONFIG_DIR", "/home/link/claude"}}, home + "/claude"},
        {"relative", {{"CLAUDE_CONFIG_DIR", "claude"}}, std::nullopt},
        {"outside the home", {{"CLAUDE_CONFIG_DIR", "/opt/claude"}}, std::nullopt},
        {"the home itself", {{"CLAUDE_CONFIG_DIR", home}}, std::nullopt},
        {"another relative variable", {{"KIMI_CODE_HOME", "kimi"}}, std::nullopt},
    };
    for (const Case& row : cases) {
        std::optional<std::string> claude;
        try {
            claude =
                Reads::Context::resolve("/app", home + "/data", home, false, row.environment, "/home/link")
                    .directories.at(Provider::claude);
        } catch (const AgentConfigError& error) {
            EXPECT_EQ(error.reason(), AgentConfigErrorCase::unsafePath) << row.name;
        }
        EXPECT_EQ(claude, row.claude) << row.name;
    }
}

TEST(OfficialHookReads, GivesEachErrorItsFixedMessage)
{
    using Config = AgentConfigErrorCase;
    using Install = AgentHookInstallErrorCase;
    const std::vector<std::pair<std::exception_ptr, std::string>> rows = {
        {std::make_exception_ptr(AgentConfigError(Config::unsafePath)),
         "配置路径或权限未通过安全检查，请检查后重试。"},
        {std::make_exception_ptr(AgentConfigError(Config::invalidConfiguration)),
         "配置或接入记录无法验证，现有内容已保留。"},
        {std::make_exception_ptr(AgentConfigError(Config::unsupportedSchema)),
         "此配置格式暂不支持，现有内容已保留。"},
        {std::make_exception_ptr(AgentConfigError(Config::managedConfiguration)),
         "此 Agent 的配置由组织管理，暂不修改。"},
        {std::make_exception_ptr(AgentConfigError(Config::consentRequired)),
         "请先确认这份预览，并同意在本机保存私有备份。"},
        {std::make_exception_ptr(AgentConfigError(Config::changed)),
         "配置在预览后发生变化，请重新预览；现有内容已保留。"},
        {std::make_exception_ptr(AgentConfigError(Config::busy)), "另一个配置操作正在进行，请稍后重试。"},
        {std::make_exception_ptr(AgentConfigError(Config::unavailable)),
         "暂时无法访问官方接入配置，请稍后重试。"},
        {std::make_exception_ptr(AgentConfigError(Config::recoveryRequired)),
         "配置发生并发冲突，已保留恢复文件，请检查后重新预览。"},
        {std::make_exception_ptr(AgentConfigError(Config::ioFailure)),
         "读写本机文件失败，磁盘可能已满或出错；现有内容已保留。"},
        {std::make_exception_ptr(AgentHookInstallError(Install::unsafePath)),
         "事件助手路径或权限未通过安全检查，请检查后重试。"},
        {std::make_exception_ptr(AgentHookInstallError(Install::wrongIdentity)),
         "应用或事件助手的签名未通过检查，请使用受信任的 Ferrolune 安装包。"},
        {std::make_exception_ptr(AgentHookInstallError(Install::conflict)),
         "事件助手在预览后发生变化，请重新预览；现有文件已保留。"},
        {std::make_exception_ptr(AgentHookInstallError(Install::recoveryRequired)),
         "事件助手发生并发冲突，已保留恢复文件，请检查后重新预览。"},
        {std::make_exception_ptr(AgentHookInstallError(Install::busy)), "事件助手正在更新，请稍后重试。"},
        {std::make_exception_ptr(AgentHookInstallError(Install::oversized)),
         "暂时无法安装事件助手，现有配置已保留。"},
        {std::make_exception_ptr(AgentHookFailure(AgentHookFailureCase::busy)),
         "官方事件读取暂不可用，实时状态已清除，原配置仍保留。"},
        {std::make_exception_ptr(42), "官方事件读取暂不可用，实时状态已清除，原配置仍保留。"},
    };
    for (const auto& [error, message] : rows)
        EXPECT_EQ(Reads::safeMessage(error), message);
}

TEST(OfficialHookReads, OrdersNotificationsByTimeThenOccurrence)
{
    std::vector<AgentHookSessionObservation> observations(3);
    observations[0].id = "b", observations[0].receivedAt = 2, observations[0].occurrenceID = "y";
    observations[1].id = "a", observations[1].receivedAt = 2, observations[1].occurrenceID = "x";
    observations[2].id = "c", observations[2].receivedAt = 1, observations[2].occurrenceID = "z";
    auto byTime = observations;
    Reads::sortNotificationObservations(byTime);
    EXPECT_EQ(byTime[0].id, "c");
    EXPECT_EQ(byTime[1].id, "a");
    Reads::sortObservations(observations);
    EXPECT_EQ(observations[0].id, "a");
}

} // namespace

} // namespace officialHookReadsTest

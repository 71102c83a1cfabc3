#include "core/sessions/common/AgentIntegration.h"

#include "../SessionsTestSupport.h"
#include "core/localization/LuneLocalization.h"
#include "core/model/AgentCatalog.h"
#include "tests/core/model/SharedLanguage.h"

#include <gtest/gtest.h>
#include <map>

namespace ferrolune::agentIntegrationTest {
using namespace Qt::StringLiterals;

namespace {

using Environment = AgentIntegration::Environment;

const QString home = u"/home/dev"_s;

TEST(AgentIntegration, FindsDataRootsFromOverridesAndDefaults)
{
    const QString longest = u'/' + QString(4094, u'a');
    struct Row
    {
        QString provider;
        Environment environment;
        QStringList roots;
    };
    for (const Row& row : {
             Row{u"claude"_s, {}, {u"/home/dev/.claude"_s}},
             Row{u"claude"_s, {{u"CLAUDE_CONFIG_DIR"_s, u""_s}}, {u"/home/dev/.claude"_s}},
             Row{u"claude"_s, {{u"CLAUDE_CONFIG_DIR"_s, u"relative/dir"_s}}, {}},
             Row{u"claude"_s, {{u"CLAUDE_CONFIG_DIR"_s, u"/"_s}}, {}},
             Row{u"claude"_s, {{u"CLAUDE_CONFIG_DIR"_s, u"/a/../b"_s}}, {}},
             Row{u"claude"_s, {{u"CLAUDE_CONFIG_DIR"_s, u"/a/./b"_s}}, {}},
             Row{u"claude"_s, {{u"CLAUDE_CONFIG_DIR"_s, u"/a/\tb"_s}}, {}},
             Row{u"claude"_s, {{u"CLAUDE_CONFIG_DIR"_s, u"/a/b/"_s}}, {u"/a/b"_s}},
             Row{u"claude"_s, {{u"CLAUDE_CONFIG_DIR"_s, longest}}, {longest}},
             Row{u"claude"_s, {{u"CLAUDE_CONFIG_DIR"_s, longest + u'a'}}, {}},
             Row{u"kimi-code"_s, {}, {u"/home/dev/.kimi"_s, u"/home/dev/.kimi-code"_s}},
             Row{u"kimi-code"_s, {{u"KIMI_CODE_HOME"_s, u"bad"_s}, {u"KIMI_SHARE_DIR"_s, u"/k"_s}}, {}},
             Row{u"kimi-code"_s, {{u"KIMI_CODE_HOME"_s, u""_s}, {u"KIMI_SHARE_DIR"_s, u"/k"_s}}, {u"/k"_s}},
             Row{u"qwen-code"_s, {{u"QWEN_HOME"_s, u"/q"_s}}, {u"/q"_s}},
             Row{u"qwen-code"_s, {{u"QWEN_RUNTIME_DIR"_s, u"/r"_s}, {u"QWEN_HOME"_s, u"/q"_s}}, {u"/r"_s}},
             Row{u"codebuddy"_s, {}, {u"/home/dev/.codebuddy"_s}},
             Row{u"qoder"_s, {}, {u"/home/dev/.qoder"_s, u"/home/dev/.qodercn"_s}},
             Row{u"deepseek-harness"_s, {{u"DSH_HOME"_s, u"  /srv/dsh \n"_s}}, {u"/srv/dsh"_s}},
             Row{u"deepseek-harness"_s, {{u"DSH_HOME"_s, u"   "_s}}, {u"/home/dev/.dsh"_s}},
             Row{u"codex"_s, {}, {u"/home/dev/.codex"_s}},
             Row{u"workbuddy"_s, {}, {u"/home/dev/.workbuddy"_s}},
             Row{u"gemini-cli"_s, {}, {u"/home/dev/.gemini"_s, u"/home/dev/.cache/.gemini"_s}},
             Row{u"gemini-cli"_s, {{u"SANDBOX"_s, u"sandbox-exec"_s}}, {u"/home/dev/.cache/.gemini"_s}},
             Row{u"gemini-cli"_s,
                 {{u"SANDBOX"_s, u"other"_s}},
                 {u"/home/dev/.gemini"_s, u"/home/dev/.cache/.gemini"_s}},
             Row{u"gemini-cli"_s,
                 {{u"GEMINI_CLI_HOME"_s, u"/g"_s}},
                 {u"/g/.gemini"_s, u"/g/.cache/.gemini"_s}},
             Row{u"gemini-cli"_s, {{u"GEMINI_CLI_HOME"_s, u"g"_s}}, {}},
             Row{u"cursor"_s, {}, {u"/home/dev/.config/Cursor/User/globalStorage"_s}},
             Row{u"cursor"_s, {{u"XDG_CONFIG_HOME"_s, u"/c"_s}}, {u"/c/Cursor/User/globalStorage"_s}},
             Row{u"cursor"_s, {{u"XDG_CONFIG_HOME"_s, u"c"_s}}, {}},
             Row{u"opencode"_s, {}, {u"/home/dev/.local/share/opencode"_s}},
             Row{u"opencode"_s, {{u"XDG_DATA_HOME"_s, u"/x"_s}}, {u"/x/opencode"_s}},
             Row{u"opencode"_s, {{u"XDG_DATA_HOME"_s, u"x"_s}}, {}},
             Row{u"trae"_s, {}, {}},
         }) {
        EXPECT_EQ(AgentIntegration::dataRoots(AgentProvider(row.provider), home, row.environment), row.roots)
            << row.provider.toStdString() << " "
            << row.environment.values().join(u',').left(40).toStdString();
    }
}

TEST(AgentIntegration, TakesTheOpenCodeDatabaseFromItsVariable)
{
    struct Row
    {
        Environment environment;
        std::optional<QString> database; // nothing: no override
        bool refused;
    };
    for (const Row& row : {
             Row{{}, std::nullopt, false},
             Row{{{u"OPENCODE_DB"_s, u""_s}}, std::nullopt, true},
             Row{{{u"OPENCODE_DB"_s, u":memory:"_s}}, std::nullopt, true},
             Row{{{u"OPENCODE_DB"_s, u"/tmp/"_s}}, std::nullopt, true},
             Row{{{u"OPENCODE_DB"_s, u"C:db"_s}}, std::nullopt, true},
             Row{{{u"OPENCODE_DB"_s, u"../db"_s}}, std::nullopt, true},
             Row{{{u"OPENCODE_DB"_s, u"/a/./db"_s}}, std::nullopt, true},
             Row{{{u"OPENCODE_DB"_s, u"/tmp/a\u200B.db"_s}}, std::nullopt, true},
             Row{{{u"OPENCODE_DB"_s, u"/tmp/a.db"_s}}, u"/tmp/a.db"_s, false},
             Row{{{u"OPENCODE_DB"_s, u"a.db"_s}}, u"/home/dev/.local/share/opencode/a.db"_s, false},
             Row{{{u"OPENCODE_DB"_s, u"a.db"_s}, {u"XDG_DATA_HOME"_s, u"/x"_s}},
                 u"/x/opencode/a.db"_s,
                 false},
             Row{{{u"OPENCODE_DB"_s, u"a.db"_s}, {u"XDG_DATA_HOME"_s, u"x"_s}}, std::nullopt, true},
         }) {
        std::optional<QString> found;
        const auto failure = test::failureOf(
            [&] { found = AgentIntegration::openCodeDatabaseOverride(home, row.environment); });
        const QString label = row.environment.value(u"OPENCODE_DB"_s, u"(unset)"_s);
        EXPECT_EQ(failure, row.refused ? std::optional(LocalDirectoryError::Case::unsupportedDatabaseLocation)
                                       : std::nullopt)
            << label.toStdString();
        EXPECT_EQ(found, row.database) << label.toStdString();
    }
}

TEST(AgentIntegration, NamesWhatCanBeConnected)
{
    // Exactly the agents whose sessions are read from their own files, each once, in the order
    // their reads are started and their sessions listed.
    QStringList listed;
    for (const AgentProvider& provider : AgentIntegration::directoryProviders())
        listed.append(provider.rawValue());
    EXPECT_EQ(listed.join(u' '),
              u"claude kimi-code qwen-code gemini-cli opencode codebuddy qoder cursor deepseek-harness"_s);
    for (const QString& id : {u"codex"_s, u"workbuddy"_s, u"cursor"_s, u"opencode"_s, u"deepseek-harness"_s})
        EXPECT_TRUE(AgentIntegration::supportsConnection(AgentProvider(id))) << id.toStdString();
    for (const QString& id : {u"trae"_s, u"windsurf"_s, u"doubao"_s, u"chatgpt"_s, u"kimi"_s})
        EXPECT_FALSE(AgentIntegration::supportsConnection(AgentProvider(id))) << id.toStdString();
}

TEST(AgentIntegration, EachDirectoryAgentNamesItsReaderFamily)
{
    using enum AgentDescriptor::SessionFamily;
    const std::map<AgentDescriptor::SessionFamily, QStringList> expected{
        {jsonl, {u"claude"_s, u"qwen-code"_s, u"codebuddy"_s, u"qoder"_s}},
        {kimi, {u"kimi-code"_s}},
        {gemini, {u"gemini-cli"_s}},
        {openCode, {u"opencode"_s}},
        {cursor, {u"cursor"_s}},
        {deepSeekHarness, {u"deepseek-harness"_s}},
    };
    std::map<AgentDescriptor::SessionFamily, QStringList> families;
    for (const AgentProvider& provider : AgentProvider::allCases()) {
        const AgentDescriptor::SessionFamily family = AgentCatalog::descriptor(provider).sessionFamily;
        if (family != none)
            families[family].append(provider.rawValue());
    }
    EXPECT_EQ(families, expected);
}

TEST(AgentIntegration, DescribesEachCardWithACatalogText)
{
    struct Row
    {
        QString provider;
        QString chinese;
        QString english;
    };
    for (const Row& row : {
             Row{u"gemini-cli"_s, u"本地 CLI 对话目录 · 暂无运行状态和额度"_s,
                 u"Local CLI sessions · Activity and quota not available"_s},
             Row{u"cursor"_s, u"本机对话目录 · 可选官方会话事件 · 无额度"_s,
                 u"Local history · Optional official session events · No quota"_s},
             Row{u"doubao-work"_s, u"安装识别与打开 · 实时状态／剩余额度暂未接入"_s,
                 u"Installation detection and launch · Live status and remaining quota not connected yet"_s},
             Row{u"windsurf"_s, u"暂未适配自动连接 · 可导入记录"_s,
                 u"Automatic connection not available · Import supported"_s},
         }) {
        const auto& localization = LuneLocalization::shared();
        EXPECT_EQ(AgentIntegration::capabilities(AgentProvider(row.provider)),
                  localization.render({row.chinese}));
        EXPECT_EQ(localization.render({row.chinese}, LuneLanguage::english), row.english);
    }
}

// The cards of the agents whose quota comes from their account promise it only while this build
// has the vendor's service to ask, which is what the usage reader asks too.
TEST(AgentIntegration, PromisesAccountQuotaOnlyWhereItIsRead)
{
    struct Row
    {
        QString provider;
        const char* service;
        QString capability;
        QString explanationStart;
    };
    const QList<Row> rows = {
        {u"kimi-code"_s, nullptr, u"对话目录 · 可选轮次开始与中断事件"_s,
         u"读取 Kimi Code CLI 的本地会话目录。这个版本不读取订阅额度"_s},
        {u"kimi-code"_s, "kimi.example", u"对话目录 · 订阅额度 · 可选轮次开始与中断事件"_s,
         u"读取 Kimi Code CLI 的本地会话目录，以及已有登录的订阅额度"_s},
        {u"workbuddy"_s, nullptr, u"对话目录 · 运行状态"_s,
         u"只读对话目录和活动状态；这个版本不读取积分余额"_s},
        {u"workbuddy"_s, "billing.example", u"对话目录 · 运行状态 · 积分余额"_s,
         u"只读对话目录、活动状态和账户积分余额"_s},
    };
    const test::SharedLanguage chinese(LuneLanguage::simplifiedChinese);
    for (const Row& row : rows) {
        const char* variable =
            row.provider == u"kimi-code"_s ? "FerroluneKimiCodeUsageHost" : "FerroluneWorkBuddyUsageHost";
        if (row.service)
            qputenv(variable, row.service);
        else
            qunsetenv(variable);
        const AgentProvider provider(row.provider);
        EXPECT_EQ(AgentIntegration::readsAccountUsage(provider), row.service != nullptr)
            << row.provider.toStdString();
        EXPECT_EQ(AgentIntegration::capabilities(provider), row.capability) << row.provider.toStdString();
        EXPECT_TRUE(AgentIntegration::explanation(provider).startsWith(row.explanationStart))
            << AgentIntegration::explanation(provider).toStdString();
        qunsetenv(variable);
    }
    // An agent without account quota is never read, whatever is configured.
    qputenv("FerroluneKimiCodeUsageHost", "kimi.example");
    EXPECT_FALSE(AgentIntegration::readsAccountUsage(AgentProvider::claude));
    qunsetenv("FerroluneKimiCodeUsageHost");
    // The English of the texts said without the quota.
    const test::SharedLanguage english(LuneLanguage::english);
    EXPECT_EQ(AgentIntegration::capabilities(AgentProvider::kimiCode),
              u"Session list · Optional turn start and interruption events"_s);
    EXPECT_EQ(AgentIntegration::explanation(AgentProvider::kimiCode),
              u"Reads Kimi Code CLI's local session list. This build does not read its subscription quota. "
              u"Kimi desktop is separate."_s);
}

} // namespace
} // namespace ferrolune::agentIntegrationTest

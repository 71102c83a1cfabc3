#include "app/connections/ConnectionsPage.h"

#include "app/connections/AgentCardPolicy.h"
#include "app/connections/AgentVersionEvidence.h"
#include "app/connections/ConnectionsPageModel.h"
#include "app/connections/ConversationImportModel.h"
#include "app/connections/DoubaoWorkOpenButtonModel.h"
#include "core/model/AgentCatalog.h"
#include "core/sessions/common/AgentIntegration.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/workbench/FakeWorkbenchStore.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThreadPool>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace ferrolune::connectionsPageTest {
namespace {

void application()
{
    static int argc = 1;
    static char name[] = "connections_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

AgentInstallation found(const AgentProvider& provider)
{
    AgentInstallation installation;
    installation.provider = provider;
    installation.dataFound = true;
    return installation;
}

ConnectionsIntents::State catalogState()
{
    ConnectionsIntents::State state;
    for (const AgentDescriptor& descriptor : AgentCatalog::all())
        state.connections.append(LocalAgentConnection(descriptor.provider));
    return state;
}

QStringList raw(const QList<AgentProvider>& providers)
{
    QStringList names;
    for (const AgentProvider& provider : providers)
        names.append(provider.rawValue());
    return names;
}

TEST(ConnectionsPageTest, FiltersAndOrdersTheCatalog)
{
    ConnectionsIntents::State state = catalogState();
    // Enabled but not found: stays listed, after every detected agent.
    for (LocalAgentConnection& connection : state.connections) {
        if (connection.provider == AgentProvider::claude)
            connection.isEnabled = true;
        connection.isInstalled =
            connection.provider == AgentProvider::cursor || connection.provider == AgentProvider::kimiCode;
    }
    using Filter = ConnectionsPage::Filter;
    struct Case
    {
        const char* name;
        Filter filter;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {"detected first, enabled kept",
         Filter{{}, std::nullopt, true},
         {u"kimi-code"_s, u"cursor"_s, u"claude"_s}},
        {"name without spaces, any case", Filter{u" CLAUDE code"_s, std::nullopt, false}, {u"claude"_s}},
        {"WorkBuddy alias", Filter{u"腾讯"_s, std::nullopt, false}, {u"workbuddy"_s}},
        {"Doubao Work identifier", Filter{u"doubao-work"_s, std::nullopt, false}, {u"doubao-work"_s}},
        {"only whitespace", Filter{u" \t"_s, std::nullopt, true}, {u"kimi-code"_s, u"cursor"_s, u"claude"_s}},
        {"domestic", Filter{{}, AgentRegion::domestic, true}, {u"kimi-code"_s}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(raw(ConnectionsPage::visibleSources(state, each.filter)), each.expected);
    }
    EXPECT_EQ(ConnectionsPage::visibleSources(state, Filter{{}, std::nullopt, false}).size(), 22);
}

// Codex's data folder without a command the store can start: its card says no installation was
// found, so the count, the order and the "found only" list leave it out as well.
TEST(ConnectionsPageModelTest, TheCountAndTheCardsReadOneDecision)
{
    application();
    FakeWorkbenchStore store;
    ConnectionsIntents::State& state = store.next.page<ConnectionsIntents>() = catalogState();
    for (const AgentProvider& provider : {AgentProvider::codex, AgentProvider::claude, AgentProvider::cursor})
        state.installations.insert(provider, found(provider));
    for (LocalAgentConnection& connection : state.connections) {
        connection.isSupported = connection.provider == AgentProvider::codex ||
                                 connection.provider == AgentProvider::claude ||
                                 connection.provider == AgentProvider::cursor;
        connection.isInstalled =
            connection.provider == AgentProvider::claude || connection.provider == AgentProvider::cursor;
    }
    ConnectionsPageModel model;
    model.setStore(&store);

    EXPECT_EQ(model.page().detected,
              u"已发现 2 个 Agent。直接点击卡片上的连接，即可开始；无需安装额外脚本。"_s);
    QStringList listed;
    for (const AgentSourceCard& card : model.sources())
        listed << card.provider + u": "_s + card.status;
    EXPECT_EQ(listed, (QStringList{u"claude: 已发现 · 未连接"_s, u"cursor: 已发现 · 未连接"_s}));
    model.setDetectedOnly(false);
    ASSERT_GT(model.sources().size(), 2);
    EXPECT_EQ(model.sources().at(2).provider, u"codex"_s);
    EXPECT_EQ(model.sources().at(2).status, u"未发现安装"_s);
}

// This build names no Kimi Code quota service: the details say what the usage page and the
// panel's card say, whatever the account's last error was.
TEST(ConnectionsPageModelTest, TheDetailsSayAQuotaThisBuildDoesNotRead)
{
    application();
    FakeWorkbenchStore store;
    ConnectionsIntents::State& state = store.next.page<ConnectionsIntents>() = catalogState();
    state.kimiQuotaError = u"额度读取失败，请稍后刷新。"_s;
    ConnectionsPageModel model;
    model.setStore(&store);
    model.showDetails(u"kimi-code"_s);
    EXPECT_EQ(model.card().kimiQuotaError, u"此来源暂未支持账户额度。"_s);
}

TEST(ConnectionsPageTest, ColumnsFitTheWidth)
{
    EXPECT_EQ(ConnectionsPage::columns(0), 1);
    EXPECT_EQ(ConnectionsPage::columns(501), 1);
    EXPECT_EQ(ConnectionsPage::columns(502), 2);
    EXPECT_EQ(ConnectionsPage::columns(1016), 4);
}

TEST(AgentCardPolicyTest, PausedRule)
{
    struct Case
    {
        std::set<LuneFeature> enabled;
        AgentProvider provider;
        bool paused;
    };
    const std::set<LuneFeature> usageOnly{LuneFeature::usage};
    const std::vector<Case> cases{
        {usageOnly, AgentProvider::claude, true},
        {usageOnly, AgentProvider::kimiCode, false},
        {usageOnly, AgentProvider::codex, false},
        {usageOnly, AgentProvider::workBuddy, false},
        {{}, AgentProvider::kimiCode, true},
        {{}, AgentProvider::codex, true},
        {{LuneFeature::kanban}, AgentProvider::claude, false},
    };
    for (const Case& each : cases)
        EXPECT_EQ(AgentCardPolicy::observationPaused(each.provider, each.enabled), each.paused)
            << each.provider.rawValue().toStdString();
}

TEST(AgentCardPolicyTest, ButtonsAndBorder)
{
    LocalAgentConnection claude(AgentProvider::claude);
    claude.error = u"x"_s;
    EXPECT_EQ(AgentCardPolicy::sourceConnectTitle(claude), u"重试连接"_s);
    LocalAgentConnection harness(AgentProvider::deepSeekHarness);
    harness.error = u"x"_s;
    harness.isConnected = true;
    EXPECT_EQ(AgentCardPolicy::sourceConnectTitle(harness), u"连接目录"_s);
    harness.isEnabled = true;
    EXPECT_EQ(AgentCardPolicy::sourceConnectTitle(harness), u"刷新目录"_s);
    EXPECT_FALSE(AgentCardPolicy::mintBorder(harness));
    claude.isConnected = true;
    EXPECT_TRUE(AgentCardPolicy::mintBorder(claude));
    LocalAgentConnection kimi(AgentProvider::kimiCode);
    kimi.isEnabled = true;
    EXPECT_EQ(AgentCardPolicy::cardConnectTitle(kimi, true), u"连接"_s);
    EXPECT_EQ(AgentCardPolicy::cardConnectTitle(kimi, false), u"刷新"_s);
    EXPECT_EQ(AgentCardPolicy::detailTitle(AgentProvider::openCode), u"官方接入与详情"_s);
    EXPECT_EQ(AgentCardPolicy::detailTitle(AgentProvider::geminiCLI), u"详情"_s);
    EXPECT_TRUE(
        AgentIntegration::explanation(AgentProvider::geminiCLI).contains(AgentProvider::geminiCLI.name()));
    EXPECT_TRUE(AgentIntegration::explanation(AgentProvider::qwenCode).isEmpty());
}

TEST(AgentVersionEvidenceTest, DecisionList)
{
    const QString note = u"版本来自本机安装元数据；连接、登录和额度需分别验证。"_s;
    AgentInstallation bundle;
    bundle.provider = AgentProvider::cursor;
    bundle.versionSource = AgentVersionSource::applicationBundle;
    bundle.version = u"2.4"_s;
    AgentInstallation dataOnly;
    dataOnly.provider = AgentProvider::claude;
    dataOnly.dataFound = true;
    dataOnly.versionIssue = AgentVersionIssue::notFound;
    AgentInstallation both;
    both.provider = AgentProvider::codex;
    both.commandFound = true;
    both.applicationFound = true;
    both.version = u"1.0.3"_s;
    both.versionIssue = AgentVersionIssue::multipleInstallations;
    AgentInstallation cursorApp;
    cursorApp.provider = AgentProvider::cursor;
    cursorApp.applicationFound = true;
    struct Case
    {
        const char* name;
        std::optional<AgentInstallation> installation;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {"none", std::nullopt, {}},
        {"bundle", bundle, {u"桌面 App 版本：2.4"_s, note}},
        {"data only", dataOnly, {u"CLI 版本：未知"_s, u"未发现本机 CLI 安装；已有数据不代表 CLI 已安装。"_s}},
        {"command and app",
         both,
         {u"CLI 版本：1.0.3"_s, u"发现多个 CLI 安装，无法确认实际使用的版本。"_s, u"桌面 App 版本：未知"_s,
          note}},
        {"cursor app", cursorApp, {u"桌面 App 版本：未知"_s}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(AgentVersionEvidence::lines(each.installation), each.expected);
    }
}

TEST(ConnectionsPageModelTest, FeatureSettingsOpenTheOptionsAndCloseTheSheet)
{
    application();
    FakeWorkbenchStore store;
    store.next.page<ConnectionsIntents>() = catalogState();
    ConnectionsPageModel model;
    model.setStore(&store);
    model.showDetails(u"claude"_s);
    ASSERT_TRUE(model.showingDetails());
    model.showFeatureSettings();
    EXPECT_FALSE(model.showingDetails());
    EXPECT_TRUE(store.next.window.showSettings);
    EXPECT_TRUE(store.calls.contains({WorkbenchIntent::setSettingsDestination, {u"options"_s}}));
}

TEST(ConnectionsPageTest, AFormatChangeMovesTheSelectedAgentToOneOfferingIt)
{
    using enum ConversationImportFormat;
    struct Case
    {
        const char* name;
        std::optional<AgentProvider> selected;
        ConversationImportFormat format;
        std::optional<AgentProvider> expected;
    };
    const AgentProvider unknown(u"not-in-catalog"_s);
    const Case cases[] = {
        {"nothing selected stays so", std::nullopt, codexJSONL, std::nullopt},
        {"an agent offering the format stays", AgentProvider::claude, claudeJSONL, AgentProvider::claude},
        {"every agent offers portable JSON", AgentProvider::cursor, portableJSON, AgentProvider::cursor},
        {"Codex logs move to Codex", AgentProvider::claude, codexJSONL, AgentProvider::codex},
        {"Claude Code logs move to Claude Code", AgentProvider::cursor, claudeJSONL, AgentProvider::claude},
        {"no catalog agent is left alone", unknown, codexJSONL, unknown},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(ConnectionsPage::providerForImportFormat(each.selected, each.format), each.expected);
    }
}

TEST(ConnectionsPageModelTest, PickingAFormatMovesTheAgentTheImportNames)
{
    application();
    FakeWorkbenchStore store;
    store.next.page<ConnectionsIntents>() = catalogState();
    ConnectionsPageModel page;
    page.setStore(&store);
    ConversationImportModel import;
    import.setStore(&store);
    import.setPage(&page);

    // Nothing selected: a format alone selects no agent.
    import.setFormat(1);
    EXPECT_TRUE(page.selectedProvider().isEmpty());
    import.setFormat(0);
    page.showDetails(u"cursor"_s);
    page.setShowingDetails(false);
    import.setFormat(2);
    EXPECT_EQ(page.selectedProvider(), u"claude"_s);
    EXPECT_EQ(page.card().name, u"Claude Code"_s);
    import.setFormat(0);
    EXPECT_EQ(page.selectedProvider(), u"claude"_s);
    import.setFormat(1);
    EXPECT_EQ(page.selectedProvider(), u"codex"_s);
}

TEST(ConnectionsPageModelTest, RefusedDemoSwitchSaysSo)
{
    application();
    FakeWorkbenchStore store;
    store.next.sessions.showingDemoData = true;
    store.refuseDemoSwitch = true;
    ConnectionsPageModel model;
    model.setStore(&store);
    model.setDataMode(1);
    EXPECT_EQ(model.page().dataMode, 0);
    EXPECT_FALSE(model.page().dataModeError.isEmpty());
}

// The store's reason for a refused switch is shown for as long as the store holds it.
TEST(ConnectionsPageModelTest, RefusedDemoSwitchSaysWhyWhileThatHolds)
{
    application();
    FakeWorkbenchStore store;
    store.next.sessions.showingDemoData = true;
    store.next.window.demoSwitchError = u"导入记录无法读取或校验失败，原文件已保留。"_s;
    store.refuseDemoSwitch = true;
    ConnectionsPageModel model;
    model.setStore(&store);
    model.setDataMode(1);
    EXPECT_EQ(model.page().dataModeError,
              u"未能切换工作台内容，仍显示原来的模式。导入记录无法读取或校验失败，原文件已保留。"_s);
    store.next.window.demoSwitchError.reset();
    store.publish();
    EXPECT_EQ(model.page().dataModeError, QString());
}

TEST(DoubaoWorkOpenButtonModelTest, OneRequestAtATimeAndOneFailureText)
{
    application();
    FakeWorkbenchStore store;
    DoubaoWorkOpenButtonModel button;
    button.setProperty("store", QVariant::fromValue<WorkbenchStore*>(&store));
    button.setProperty("installed", true);
    button.open();
    button.open();
    EXPECT_EQ(store.calls.count({WorkbenchIntent::openDoubaoWork, {true}}), 1);
    EXPECT_TRUE(button.opening());
    store.pendingDoubao(false);
    EXPECT_FALSE(button.opening());
    EXPECT_EQ(button.error(), u"未能打开豆包工作，请检查安装后重试。"_s);
    button.open();
    EXPECT_TRUE(button.error().isEmpty());
}

} // namespace
} // namespace ferrolune::connectionsPageTest

namespace ferrolune::connectionsPageTest {
namespace {

class ConversationImportModelTest : public ::testing::Test
{
protected:
    ConversationImportModelTest()
    {
        application();
        model.setStore(&store);
    }

    // Reads `content` as a portable file and waits for the outcome.
    void readBack(const QByteArray& content)
    {
        const std::string path = directory.file("import.json");
        test::writeFile(path, content.toStdString());
        QSignalSpy changes(&model, &ConversationImportModel::changed);
        model.readImport(QString::fromStdString(path));
        while (model.parsing())
            ASSERT_TRUE(changes.wait(10000));
    }

    test::TemporaryDirectory directory;
    FakeWorkbenchStore store;
    ConversationImportModel model;
};

TEST_F(ConversationImportModelTest, ARejectedFileSaysNothingChanged)
{
    readBack("not json");
    EXPECT_TRUE(model.failure().endsWith(u" 现有记录没有改动。"_s));
    EXPECT_FALSE(model.review().shown);
}

TEST_F(ConversationImportModelTest, LeavingMidReadShowsNothingLater)
{
    const std::string path = directory.file("import.json");
    test::writeFile(path, "not json");
    model.readImport(QString::fromStdString(path));
    model.leave();
    EXPECT_FALSE(model.parsing());
    // The read ends and hands its result back; the page has gone, so nothing shows.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(model.failure().isEmpty());
    EXPECT_FALSE(model.review().shown);
}

} // namespace
} // namespace ferrolune::connectionsPageTest

#include "app/usage/UsagePageModel.h"

#include "app/usage/AccountUsageController.h"
#include "app/usage/UsageCardsModel.h"
#include "core/localization/LuneLocalization.h"
#include "core/panel/AgentPanelOverview.h"
#include "core/usage/AccountUsageHTTP.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/StoreOverFakes.h"
#include "testsupport/workbench/FakeWorkbenchStore.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace ferrolune::test::usagePageModelTest {
namespace {

using namespace Qt::StringLiterals;

class UsagePageModelTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StoreOverFakes::ensureApplication(); }

    UsagePageModelTest() { model.setStore(&store); }

    QStringList rowField(QString UsageAccountConnection::*field) const
    {
        QStringList values;
        for (const UsageAccountConnection& row : model.providers())
            values.append(row.*field);
        return values;
    }

    FakeWorkbenchStore store;
    UsagePageModel model;
};

UsageSnapshot snapshotOf(const AgentProvider& provider, bool demo = false)
{
    UsageSnapshot snapshot;
    snapshot.provider = provider;
    snapshot.accountLabel = u"acct"_s;
    snapshot.isDemo = demo;
    return snapshot;
}

AccountUsageState account(bool enabled, bool refreshing = false,
                          std::optional<UsageSnapshot> snapshot = std::nullopt,
                          std::optional<QString> error = std::nullopt,
                          std::optional<AccountUsageRecovery> recovery = std::nullopt)
{
    AccountUsageState state;
    state.enabled = enabled;
    state.refreshing = refreshing;
    state.snapshot = std::move(snapshot);
    state.error = std::move(error);
    state.recovery = recovery;
    return state;
}

// A build that names the vendors' quota services, as one that reads their quota is made.
class QuotaServicesNamed
{
public:
    QuotaServicesNamed()
    {
        qputenv("FerroluneKimiCodeUsageHost", "usage.kimi.example");
        qputenv("FerroluneWorkBuddyUsageHost", "billing.workbuddy.example");
    }
    ~QuotaServicesNamed()
    {
        qunsetenv("FerroluneKimiCodeUsageHost");
        qunsetenv("FerroluneWorkBuddyUsageHost");
    }
    Q_DISABLE_COPY_MOVE(QuotaServicesNamed)
};

// A row shows for a provider whose credential file is readable or whose connection is on.
TEST_F(UsagePageModelTest, RowsFollowTheReadersCredentialFiles)
{
    TemporaryDirectory home;
    const QString root = QString::fromStdString(home.path());
    QDir(root).mkpath(u".kimi/credentials"_s);
    QFile credential(root + u"/.kimi/credentials/kimi-code.json"_s);
    ASSERT_TRUE(credential.open(QIODevice::WriteOnly));
    credential.write(R"({"access_token":"k"})");
    credential.close();
    const auto availability = [&] {
        AccountUsageReader reader(root, std::make_shared<AccountUsageHTTP>(), {});
        AccountUsageController controller(root + u"/data"_s, std::move(reader), [] { return 0.0; });
        QHash<AgentProvider, bool> available;
        for (const AgentProvider& provider : AccountUsageReader::providers())
            available.insert(provider, controller.isAvailable(provider));
        return available;
    };

    store.next.page<UsageIntents>().isAvailable = availability();
    store.publish();
    EXPECT_EQ(rowField(&UsageAccountConnection::provider), QStringList{AgentProvider::kimiCode.rawValue()});
    EXPECT_EQ(rowField(&UsageAccountConnection::status), QStringList{u"未连接额度"_s});
    EXPECT_EQ(rowField(&UsageAccountConnection::button), QStringList{u"连接"_s});

    QFile::remove(credential.fileName());
    store.next.page<UsageIntents>().isAvailable = availability();
    store.publish();
    EXPECT_TRUE(model.providers().isEmpty());

    // An enabled connection keeps its row without a credential file.
    store.next.page<UsageIntents>().accountUsageStates.insert(AgentProvider::workBuddy, account(true));
    store.publish();
    EXPECT_EQ(rowField(&UsageAccountConnection::provider), QStringList{AgentProvider::workBuddy.rawValue()});
}

TEST_F(UsagePageModelTest, StatusAndButtonOfARow)
{
    struct Case
    {
        const char* name;
        bool usageOn;
        AccountUsageState state;
        QString status;
        QString button;
        bool enabled;
        std::optional<WorkbenchIntent> call;
    };
    const Case cases[] = {
        {"paused wins", false, account(true, true), u"额度读取已暂停"_s, u"刷新"_s, false, {}},
        {"reading", true, account(true, true), u"正在读取额度"_s, u"刷新"_s, false, {}},
        {"updated", true, account(true, false, snapshotOf(AgentProvider::kimiCode)), u"额度已更新"_s,
         u"刷新"_s, true, WorkbenchIntent::refreshAccountUsage},
        {"unavailable", true, account(true), u"额度暂不可用"_s, u"刷新"_s, true,
         WorkbenchIntent::refreshAccountUsage},
        {"off", true, account(false), u"未连接额度"_s, u"连接"_s, true, WorkbenchIntent::connectLocalAgent},
        {"off and paused", false, account(false), u"额度读取已暂停"_s, u"连接"_s, false, {}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        store.next.page<UsageIntents>().observationUsageEnabled = item.usageOn;
        store.next.page<UsageIntents>().isAvailable = {{AgentProvider::kimiCode, true}};
        store.next.page<UsageIntents>().accountUsageStates = {{AgentProvider::kimiCode, item.state}};
        store.publish();
        ASSERT_EQ(model.providers().size(), 1);
        const UsageAccountConnection row = model.providers().front();
        EXPECT_EQ(row.status, item.status);
        EXPECT_EQ(row.button, item.button);
        EXPECT_EQ(row.buttonEnabled, item.enabled);
        store.calls.clear();
        if (item.enabled) {
            model.pressProvider(u"kimi-code"_s);
            EXPECT_EQ(store.calls, (QList<WorkbenchCall>{{*item.call, {u"kimi-code"_s}}}));
        }
    }
}

TEST_F(UsagePageModelTest, RecoveryActions)
{
    const QuotaServicesNamed named;
    store.next.page<UsageIntents>().accountUsageStates = {
        {AgentProvider::workBuddy,
         account(true, false, std::nullopt, u"积分"_s, AccountUsageRecovery::workBuddyCredits)},
        {AgentProvider::kimiCode,
         account(true, false, std::nullopt, std::nullopt, AccountUsageRecovery::kimiCodeLogin)}};
    store.publish();
    EXPECT_EQ(rowField(&UsageAccountConnection::recoveryText),
              (QStringList{u"在 WorkBuddy 查看积分"_s, u"恢复 Kimi Code 额度"_s}));
    EXPECT_EQ(rowField(&UsageAccountConnection::error), (QStringList{u"积分"_s, QString()}));
    model.openWorkBuddy();
    model.copyKimiLogin();
    EXPECT_EQ(store.calls, (QList<WorkbenchCall>{{WorkbenchIntent::openLocalAgent, {u"workbuddy"_s}},
                                                 {WorkbenchIntent::copyText, {u"kimi login"_s}}}));
}

// A build that names no Kimi Code quota service does not read its quota: the page's row and the
// panel's card say so in the same words, whatever the account's last error; a build that names
// one shows the account's own error and the card its own fallback.
TEST_F(UsagePageModelTest, AQuotaThisBuildDoesNotReadIsSaidAlikeOnThePageAndThePanel)
{
    const QString notRead = u"此来源暂未支持账户额度。"_s;
    const QString failed = u"额度读取失败，请稍后刷新。"_s;
    store.next.page<UsageIntents>().accountUsageStates = {
        {AgentProvider::kimiCode, account(true, false, std::nullopt, failed)}};
    store.publish();
    AgentPanelInput kimi;
    kimi.connection = LocalAgentConnection(AgentProvider::kimiCode);
    kimi.connection.isEnabled = true;
    kimi.runtimeEnabled = true;
    kimi.quotaSupported = true;
    kimi.quotaEnabled = true;
    kimi.quotaIssue = failed;
    LiveTaskDetail running;
    running.id = u"k"_s;
    running.provider = AgentProvider::kimiCode;
    running.phase = SessionPhase::running;
    const auto card = [&] {
        const QList<AgentPanelOverview> rows = AgentPanelOverview::make({kimi}, {}, {running}, 0);
        return rows.size() == 1 ? rows.front().quotaFallback : QString();
    };

    EXPECT_EQ(rowField(&UsageAccountConnection::error), QStringList{notRead});
    EXPECT_EQ(card(), notRead);

    const QuotaServicesNamed named;
    const QString changed = u"来源返回的额度格式已变化，未显示旧余额。"_s;
    store.next.page<UsageIntents>().accountUsageStates = {
        {AgentProvider::kimiCode, account(true, false, std::nullopt, changed)}};
    store.publish();
    EXPECT_EQ(rowField(&UsageAccountConnection::error), QStringList{changed});
    EXPECT_EQ(card(), u"额度读取失败"_s);
}

TEST_F(UsagePageModelTest, EmptyStateByTabAndCodexConnection)
{
    struct Case
    {
        QString page;
        bool connected;
        QString title;
        QString detail;
        bool connectCodex;
    };
    const Case cases[] = {
        {u"quota"_s, false, u"暂无可用额度"_s, u"连接来源后，查看它提供的额度"_s, true},
        {u"quota"_s, true, u"暂无可用额度"_s, u"来源暂未提供可用额度"_s, false},
        {u"trend"_s, false, u"暂无 Token 趋势"_s, u"Token 趋势来自 Codex 的用量记录，连接 Codex 后即可查看"_s,
         true},
        {u"trend"_s, true, u"暂无 Token 趋势"_s, u"此来源还未提供用量记录"_s, false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE((item.page + (item.connected ? u" connected"_s : u""_s)).toStdString());
        model.setPage(item.page);
        store.next.window.codexIsConnected = item.connected;
        store.publish();
        const UsageEmptyState empty = model.emptyState();
        EXPECT_FALSE(model.hasUsage());
        EXPECT_EQ(empty.title, item.title);
        EXPECT_EQ(empty.detail, item.detail);
        EXPECT_EQ(empty.connectCodexVisible, item.connectCodex);
        // Without a snapshot the trend tab shows no token history notice.
        EXPECT_FALSE(model.noticeVisible());
    }
    store.next.page<UsageIntents>().usage = {snapshotOf(AgentProvider::codex)};
    store.publish();
    EXPECT_TRUE(model.noticeVisible());
}

TEST_F(UsagePageModelTest, CodexLine)
{
    store.next.window.codexConnectionStatus = u"已连接"_s;
    store.next.window.codexIsConnected = true;
    store.next.page<UsageIntents>().codexIsRefreshing = true;
    store.next.page<UsageIntents>().historyError = u"历史不可用"_s;
    store.publish();
    UsageCodexStatus line = model.codexLine();
    EXPECT_EQ(line.status, u"Codex · 已连接"_s);
    EXPECT_EQ(line.button, u"读取中"_s);
    EXPECT_FALSE(line.buttonEnabled);
    EXPECT_EQ(line.historyError, u"历史不可用"_s);

    // Disconnected with a listed Codex snapshot: the note, unless an error is shown instead.
    store.next.window.codexIsConnected = false;
    store.next.page<UsageIntents>().codexIsRefreshing = false;
    store.next.page<UsageIntents>().usage = {snapshotOf(AgentProvider::codex)};
    store.publish();
    line = model.codexLine();
    EXPECT_EQ(line.button, u"连接 Codex"_s);
    EXPECT_EQ(line.note, u"显示上次读取的额度；重新连接后更新。"_s);
    store.next.page<UsageIntents>().codexConnectionError = u"读取失败"_s;
    store.publish();
    line = model.codexLine();
    EXPECT_EQ(line.warning, u"读取失败"_s);
    EXPECT_TRUE(line.note.isEmpty());
    model.pressCodex();
    EXPECT_EQ(store.calls, (QList<WorkbenchCall>{{WorkbenchIntent::refreshCodex, {true}}}));
}

TEST_F(UsagePageModelTest, DemoHidesTheCodexLineSampleAndNotice)
{
    store.next.window.codexIsConnected = true;
    store.next.page<UsageIntents>().claudeQuotaEnabled = true;
    store.next.page<UsageIntents>().usage = {snapshotOf(AgentProvider::codex)};
    model.setPage(u"trend"_s);
    store.publish();
    EXPECT_TRUE(model.codexLine().visible);
    EXPECT_TRUE(model.quotaSampleVisible());
    EXPECT_TRUE(model.noticeVisible());
    store.next.sessions.showingDemoData = true;
    store.publish();
    EXPECT_FALSE(model.codexLine().visible);
    EXPECT_FALSE(model.quotaSampleVisible());
    EXPECT_FALSE(model.noticeVisible());
}

TEST_F(UsagePageModelTest, NoticeSwitchesTheTokenHistory)
{
    EXPECT_FALSE(model.noticeOn());
    model.setTokenHistory(true);
    EXPECT_TRUE(model.noticeOn());
    EXPECT_EQ(store.calls, (QList<WorkbenchCall>{{WorkbenchIntent::setLocalTokenHistory, {true}}}));
}

// Which card tells that its source is disconnected.
TEST_F(UsagePageModelTest, CardConnectionBySnapshotKind)
{
    UsageIntents::State state;
    state.codexIsConnected = true;
    state.accountUsageStates = {
        {AgentProvider::kimiCode, account(true, false, snapshotOf(AgentProvider::kimiCode))},
        {AgentProvider::workBuddy, account(true)}};
    EXPECT_EQ(UsageCardsModel::isConnected(snapshotOf(AgentProvider::codex, true), state), std::nullopt);
    EXPECT_EQ(UsageCardsModel::isConnected(snapshotOf(AgentProvider::codex), state), true);
    EXPECT_EQ(UsageCardsModel::isConnected(snapshotOf(AgentProvider::claude), state), false);
    state.claudeQuotaConnected = true;
    EXPECT_EQ(UsageCardsModel::isConnected(snapshotOf(AgentProvider::claude), state), true);
    EXPECT_EQ(UsageCardsModel::isConnected(snapshotOf(AgentProvider::kimiCode), state), true);
    EXPECT_EQ(UsageCardsModel::isConnected(snapshotOf(AgentProvider::workBuddy), state), false);
    EXPECT_EQ(UsageCardsModel::isConnected(snapshotOf(AgentProvider::geminiCLI), state), false);
}

TEST_F(UsagePageModelTest, ResetLabels)
{
    const WorkbenchSettingsState settings;
    QuotaWindow window;
    const Instant now = 800'000'000;
    struct Case
    {
        const char* name;
        std::optional<Instant> resetsAt;
        std::optional<QString> unit;
        QString expected;
    };
    const Case cases[] = {
        {"absent", std::nullopt, std::nullopt, u"重置时间未知"_s},
        {"absent with a unit", std::nullopt, u"credits"_s, u"到期时间以来源账户为准"_s},
        {"30 minutes", now + 1800, std::nullopt, u"1 小时内重置"_s},
        {"3601 s", now + 3601, std::nullopt, u"2 小时后重置"_s},
        {"past", now - 5, std::nullopt, u"等待重置时间更新"_s},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        window.resetsAt = item.resetsAt;
        window.amountUnit = item.unit;
        EXPECT_EQ(UsageCardsModel::resetLabel(window, true, now, settings), item.expected);
    }
    window.resetsAt.reset();
    EXPECT_EQ(UsageCardsModel::resetLabel(window, false, now, settings), QString());
}

TEST_F(UsagePageModelTest, CardShowsDataLiterallyWithoutTheDemoSuffix)
{
    UsageCardsModel cards;
    UsageSnapshot demo = snapshotOf(AgentProvider::codex, true);
    demo.accountLabel = u"<b>x</b> · 示例"_s;
    UsageSnapshot counted = snapshotOf(AgentProvider::kimiCode);
    counted.dailyTokens = 2'500'000;
    counted.tokenHistory = TokenUsageHistory{};
    store.next.page<UsageIntents>().usage = {demo, counted};
    store.publish();
    cards.setStore(&store);
    ASSERT_EQ(cards.rowCount(), 2);
    const auto role = [&](int row, int which) { return cards.data(cards.index(row), which).toString(); };
    EXPECT_EQ(role(0, UsageCardsModel::AccountLabelRole), u"<b>x</b>"_s);
    EXPECT_EQ(role(0, UsageCardsModel::ReadTextRole), u"示例额度"_s);
    EXPECT_EQ(role(0, UsageCardsModel::DisconnectedTextRole), QString());
    EXPECT_EQ(role(0, UsageCardsModel::TokenTextRole), QString());
    EXPECT_EQ(role(1, UsageCardsModel::TokenTextRole), u"本机今日已读取 2.50 M Token"_s);
    EXPECT_EQ(role(1, UsageCardsModel::TokenToolTipRole), u"2,500,000 Token，不代表订阅余额"_s);
    EXPECT_EQ(role(1, UsageCardsModel::DisconnectedTextRole), u"未连接 · 这是上次读取的额度"_s);
}

} // namespace
} // namespace ferrolune::test::usagePageModelTest

#include "core/panel/AgentPanelOverview.h"

#include "tests/core/json/QStringPrinter.h"
#include "tests/core/model/SharedLanguage.h"
#include "tests/core/panel/PanelTaskFixtures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace agentPanelOverviewTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

constexpr Instant now = panelNow;

// An input that passes the gate and reads quota.
AgentPanelInput input(const AgentProvider& provider)
{
    AgentPanelInput result;
    result.connection = LocalAgentConnection(provider);
    result.connection.isEnabled = true;
    result.connection.isConnected = true;
    result.runtimeEnabled = true;
    result.quotaSupported = true;
    result.quotaEnabled = true;
    return result;
}

QuotaWindow window(std::optional<double> used, std::optional<double> remaining = std::nullopt,
                   std::optional<double> total = std::nullopt, std::optional<QString> unit = std::nullopt)
{
    QuotaWindow result;
    result.id = u"w"_s;
    result.usedPercent = used;
    result.remainingAmount = remaining;
    result.totalAmount = total;
    result.amountUnit = std::move(unit);
    return result;
}

UsageSnapshot usage(const AgentProvider& provider, Instant updatedAt, QList<QuotaWindow> windows,
                    QString account = {})
{
    UsageSnapshot snapshot;
    snapshot.provider = provider;
    snapshot.accountLabel = std::move(account);
    snapshot.updatedAt = updatedAt;
    snapshot.windows = std::move(windows);
    return snapshot;
}

AccountBalanceSnapshot balance(const AgentProvider& provider, Instant updatedAt = now)
{
    return {provider, {{u"CNY"_s, *Decimal::fromText(std::string_view("12.5"))}}, updatedAt};
}

QStringList providers(const QList<AgentPanelOverview>& rows)
{
    QStringList result;
    for (const AgentPanelOverview& row : rows)
        result.append(row.provider.rawValue());
    return result;
}

class AgentPanelOverviewTest : public ::testing::Test
{
protected:
    SharedLanguage m_language{LuneLanguage::simplifiedChinese};
    QList<LiveTaskDetail> m_tasks{
        runningTask(u"c"_s, AgentProvider::codex), runningTask(u"g"_s, AgentProvider::gemini),
        runningTask(u"z"_s, AgentProvider(u"zeta"_s)), runningTask(u"y"_s, AgentProvider(u"yak"_s))};
};

TEST_F(AgentPanelOverviewTest, NoInputsOrNoRunningTask)
{
    EXPECT_TRUE(AgentPanelOverview::make({}, {}, m_tasks, now).isEmpty());
    EXPECT_TRUE(AgentPanelOverview::make({input(AgentProvider::codex)}, {}, {}, now).isEmpty());
}

TEST_F(AgentPanelOverviewTest, FixedOrderThenUnknownAgentsById)
{
    const auto rows = AgentPanelOverview::make({input(AgentProvider(u"zeta"_s)), input(AgentProvider::gemini),
                                                input(AgentProvider(u"yak"_s)), input(AgentProvider::codex)},
                                               {}, m_tasks, now);
    EXPECT_EQ(providers(rows), (QStringList{u"codex"_s, u"gemini"_s, u"yak"_s, u"zeta"_s}));
}

TEST_F(AgentPanelOverviewTest, GateTable)
{
    const struct
    {
        const char* what;
        void (*change)(AgentPanelInput&);
    } cases[] = {
        {"connection paused", [](AgentPanelInput& in) { in.connection.isPaused = true; }},
        {"live status off", [](AgentPanelInput& in) { in.runtimeEnabled = false; }},
        {"live status paused", [](AgentPanelInput& in) { in.runtimePaused = true; }},
        {"live status issue", [](AgentPanelInput& in) { in.runtimeIssue = true; }},
    };
    for (const auto& item : cases) {
        AgentPanelInput gated = input(AgentProvider::codex);
        item.change(gated);
        EXPECT_TRUE(AgentPanelOverview::make({gated}, {}, m_tasks, now).isEmpty()) << item.what;
    }
}

TEST_F(AgentPanelOverviewTest, FirstSelectedInputClaimsItsAgent)
{
    AgentPanelInput unselectable = input(AgentProvider::codex);
    unselectable.connection.isEnabled = false;
    unselectable.runtimeEnabled = false;
    unselectable.quotaEnabled = false;
    AgentPanelInput quotaOnly = unselectable;
    quotaOnly.quotaEnabled = true;

    EXPECT_EQ(AgentPanelOverview::make({unselectable, input(AgentProvider::codex)}, {}, m_tasks, now).size(),
              1)
        << "an input that is not selected claims nothing";
    EXPECT_TRUE(
        AgentPanelOverview::make({quotaOnly, input(AgentProvider::codex)}, {}, m_tasks, now).isEmpty())
        << "the first selected input claims the agent and yields no row";
}

TEST_F(AgentPanelOverviewTest, LabelsAndCount)
{
    QList<LiveTaskDetail> tasks{runningTask(u"a"_s, AgentProvider::codex),
                                runningTask(u"b"_s, AgentProvider::codex),
                                runningTask(u"c"_s, AgentProvider::codex)};
    tasks[2].phase = SessionPhase::waitingForUser;
    AgentPanelInput disabled = input(AgentProvider::codex);
    disabled.connection.isEnabled = false;

    auto rows = AgentPanelOverview::make({input(AgentProvider::codex)}, {}, tasks, now);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].activeCount, 2);
    EXPECT_EQ(rows[0].activityLabel, u"2 项进行中"_s);
    EXPECT_EQ(rows[0].connectionLabel, u"已连接 · 只读"_s);
    EXPECT_EQ(rows[0].quotaFallback, u"额度尚未获取"_s);
    EXPECT_EQ(rows[0].quota, std::nullopt);
    EXPECT_EQ(AgentPanelOverview::make({disabled}, {}, tasks, now)[0].connectionLabel, u"已启用状态连接"_s);
    AgentPanelInput failing = input(AgentProvider::codex);
    failing.connection.error = u"x"_s;
    EXPECT_EQ(AgentPanelOverview::make({failing}, {}, tasks, now)[0].connectionLabel, u"连接暂不可用"_s);

    SharedLanguage english(LuneLanguage::english);
    EXPECT_EQ(AgentPanelOverview::make({input(AgentProvider::codex)}, {}, tasks, now)[0].activityLabel,
              u"Active: 2"_s);
}

TEST_F(AgentPanelOverviewTest, QuotaFallbackTable)
{
    const QList<UsageSnapshot> snapshots{usage(AgentProvider::codex, now, {window(40)})};
    const struct
    {
        const char* what;
        void (*change)(AgentPanelInput&);
        const char16_t* fallback;
        bool hasQuota;
    } cases[] = {
        {"unsupported", [](AgentPanelInput& in) { in.quotaSupported = false; }, u"额度未接入", false},
        {"disabled", [](AgentPanelInput& in) { in.quotaEnabled = false; }, u"额度未启用", false},
        {"paused", [](AgentPanelInput& in) { in.quotaPaused = true; }, u"额度读取已暂停", false},
        {"issue", [](AgentPanelInput& in) { in.quotaIssue = u"x"_s; }, u"额度读取失败", false},
        {"refreshing", [](AgentPanelInput& in) { in.quotaRefreshing = true; }, u"正在读取额度", true},
        {"otherwise", [](AgentPanelInput&) {}, u"额度尚未获取", true},
    };
    for (const auto& item : cases) {
        AgentPanelInput changed = input(AgentProvider::codex);
        changed.balance = balance(AgentProvider::codex);
        item.change(changed);
        const auto rows = AgentPanelOverview::make({changed}, snapshots, m_tasks, now);
        ASSERT_EQ(rows.size(), 1) << item.what;
        EXPECT_EQ(rows[0].quotaFallback, QString::fromUtf16(item.fallback)) << item.what;
        EXPECT_EQ(rows[0].quota.has_value(), item.hasQuota) << item.what;
        EXPECT_EQ(rows[0].balance.has_value(), item.hasQuota) << item.what;
    }
}

TEST_F(AgentPanelOverviewTest, NewestSnapshotOnly)
{
    const auto quotaOf = [&](const QList<UsageSnapshot>& snapshots) {
        return AgentPanelOverview::make({input(AgentProvider::codex)}, snapshots, m_tasks, now)
            .value(0)
            .quota;
    };
    const auto chosen = quotaOf({usage(AgentProvider::codex, now - 10, {window(10)}, u"first"_s),
                                 usage(AgentProvider::codex, now - 10, {window(20)}, u"second"_s),
                                 usage(AgentProvider::claude, now, {window(30)})});
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->accountLabel, u"first"_s) << "of equal dates the first wins";

    UsageSnapshot demo = usage(AgentProvider::codex, now, {window(10)});
    demo.isDemo = true;
    EXPECT_EQ(quotaOf({demo}), std::nullopt);
    EXPECT_EQ(quotaOf({usage(AgentProvider::codex, now - 60, {window(10)}),
                       usage(AgentProvider::codex, now + 6, {window(10)})}),
              std::nullopt)
        << "6 s ahead: no older snapshot is tried";
    EXPECT_TRUE(quotaOf({usage(AgentProvider::codex, now + 5, {window(10)})})) << "exactly 5 s ahead counts";
    EXPECT_EQ(quotaOf({usage(AgentProvider::codex, std::numeric_limits<double>::quiet_NaN(), {window(10)})}),
              std::nullopt);
    EXPECT_EQ(quotaOf({usage(AgentProvider::codex, now, {window(150)})}), std::nullopt) << "no known window";
    const auto cleaned =
        quotaOf({usage(AgentProvider::codex, now, {window(150), window(40, 10, std::nullopt, u" "_s)})});
    ASSERT_TRUE(cleaned);
    ASSERT_EQ(cleaned->windows.size(), 1);
    EXPECT_EQ(cleaned->windows[0].remainingAmount, std::nullopt);
    EXPECT_EQ(cleaned->windows[0].amountUnit, u" "_s);
}

TEST_F(AgentPanelOverviewTest, KnownWindowTable)
{
    const double inf = HUGE_VAL;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto unit = std::optional<QString>(u"credits"_s);
    const struct
    {
        const char* what;
        QuotaWindow window;
        std::optional<QuotaWindow> expected;
    } cases[] = {
        {"used 150, no amounts", window(150), std::nullopt},
        {"used 40", window(40), window(40)},
        {"used 0 and 100", window(100), window(100)},
        {"used NaN", window(nan), std::nullopt},
        {"blank unit", window(40, 10, std::nullopt, u" \n"_s),
         window(40, std::nullopt, std::nullopt, u" \n"_s)},
        {"no unit", window(std::nullopt, 10), std::nullopt},
        {"remaining above total", window(std::nullopt, 10, 8, unit), std::nullopt},
        {"remaining without total", window(std::nullopt, 10, std::nullopt, unit),
         window(std::nullopt, 10, std::nullopt, unit)},
        {"remaining equals total", window(std::nullopt, 8, 8, unit), window(std::nullopt, 8, 8, unit)},
        {"negative remaining", window(30, -1, std::nullopt, unit),
         window(30, std::nullopt, std::nullopt, unit)},
        {"negative total", window(20, std::nullopt, -1), std::nullopt},
        {"infinite total", window(20, 1, inf, unit), std::nullopt},
        {"infinite remaining", window(std::nullopt, inf, std::nullopt, unit), std::nullopt},
    };
    for (const auto& item : cases)
        EXPECT_EQ(AgentPanelOverview::knownWindow(item.window), item.expected) << item.what;
}

TEST_F(AgentPanelOverviewTest, BalanceOfThisAgentOnly)
{
    const auto balanceOf = [&](const AccountBalanceSnapshot& snapshot) {
        AgentPanelInput withBalance = input(AgentProvider::codex);
        withBalance.balance = snapshot;
        return AgentPanelOverview::make({withBalance}, {}, m_tasks, now).value(0).balance;
    };
    EXPECT_TRUE(balanceOf(balance(AgentProvider::codex)));
    EXPECT_EQ(balanceOf(balance(AgentProvider::deepSeekHarness)), std::nullopt);
    EXPECT_EQ(balanceOf(balance(AgentProvider::codex, now + 5.5)), std::nullopt);
}

} // namespace

} // namespace agentPanelOverviewTest

#include "core/localization/LuneL.h"
#include "tests/app/store/CodexStoreFixture.h"

namespace ferrolune::test::codexUsageEntryTest {
namespace {

using namespace Qt::StringLiterals;

// The Codex entry of the usage list while a connection exists.
class CodexUsageEntryTest : public CodexStoreFixture
{
protected:
    std::optional<UsageSnapshot> codexEntry()
    {
        for (const UsageSnapshot& usage : fakes.store().sessionSources()->usage())
            if (usage.provider == AgentProvider::codex)
                return usage;
        return std::nullopt;
    }

    static TokenUsageHistory tokenHistory(QList<std::int64_t> outputs)
    {
        TokenUsageHistory history;
        history.updatedAt = 800000000;
        for (const std::int64_t output : outputs) {
            DailyTokenUsage day;
            day.inputTokens = 10;
            day.outputTokens = output;
            history.days.append(day);
        }
        return history;
    }
};

TEST_F(CodexUsageEntryTest, TokenHistoryJoinsTheConnectionsEntry)
{
    fakes.tokenHistory->currentSnapshot = tokenHistory({});
    Json answers;
    answers["account/read"] = Json::array({{{"result", {{"account", nullptr}}}}});
    answers["thread/list"] = Json::array({{{"result", {{"data", {thread(1)}}}}}});
    // The first quota read fails, the second lists one window.
    answers["account/rateLimits/read"] = Json::array(
        {{{"result", Json::object()}},
         {{"result", {{"rateLimits", {{"primary", {{"usedPercent", 40}, {"windowDurationMins", 300}}}}}}}}});
    fake.write({{"answers", answers}});
    start();

    // A read without quota: the entry comes from the token history alone.
    read();
    ASSERT_TRUE(codex().codexIsConnected());
    fakes.store().sessionSources()->rebuildUsage();
    std::optional<UsageSnapshot> entry = codexEntry();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->accountLabel, LuneL(u"Codex 本机记录"_s));
    EXPECT_FALSE(entry->dailyTokens);
    EXPECT_TRUE(entry->dailyHistory.isEmpty());

    // A read with quota: its windows and label stay, the daily numbers come from the history.
    fakes.tokenHistory->currentSnapshot = tokenHistory({5, 7});
    read();
    fakes.store().sessionSources()->rebuildUsage();
    entry = codexEntry();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->accountLabel, LuneL(u"Codex 当前账户"_s));
    EXPECT_EQ(entry->windows.size(), 1);
    EXPECT_EQ(entry->dailyTokens, 17);
    EXPECT_EQ(entry->dailyHistory, (QList<std::int64_t>{15, 17}));

    codex().disconnectCodex();
    EXPECT_FALSE(codexEntry()) << "not connected";
}

} // namespace
} // namespace ferrolune::test::codexUsageEntryTest

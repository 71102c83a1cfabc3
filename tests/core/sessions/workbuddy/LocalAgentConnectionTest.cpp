/*
 * Checks which text statusLabel() gives when several connection fields are set together. Each
 * table row starts with a new LocalAgentConnection for its provider, changes fields through a
 * callback and compares the label, so no state passes between rows. The rows pin an order of
 * precedence: paused, refreshing, error, connected, then the states of an unconnected agent.
 */
#include "core/sessions/workbuddy/LocalAgentConnection.h"

#include "core/localization/LuneL.h"

#include <functional>
#include <gtest/gtest.h>

namespace ferrolune::localAgentConnectionTest {
using namespace Qt::StringLiterals;

namespace {

TEST(LocalAgentConnectionTest, TheFirstMatchingStateNamesTheStatus)
{
    struct Row
    {
        AgentProvider provider;
        std::function<void(LocalAgentConnection&)> set;
        QString expected;
    };
    const Row rows[] = {
        {AgentProvider::workBuddy,
         [](auto& c) {
             // Four states hold at once here, and paused has to win over refreshing, connected and
             // error.
             c.isPaused = c.isRefreshing = c.isConnected = true;
             c.error = u"e"_s;
         },
         u"已暂停 · 保留目录"_s},
        {AgentProvider::workBuddy,
         [](auto& c) {
             c.isRefreshing = true;
             c.error = u"e"_s;
         },
         u"正在读取"_s},
        {AgentProvider::claude,
         [](auto& c) {
             // An error on a live connection gives the partial label and hides the detail text;
             // the next row has the same error unconnected and gets the retry label.
             c.isConnected = true;
             c.error = u"e"_s;
             c.connectedDetail = u"detail"_s;
         },
         u"部分已连接 · 需处理"_s},
        {AgentProvider::claude, [](auto& c) { c.error = u"e"_s; }, u"连接暂不可用 · 可重试"_s},
        {AgentProvider::kimiCode,
         [](auto& c) {
             c.isConnected = true;
             c.connectedDetail = u"3 个账户"_s;
         },
         u"3 个账户"_s},
        {AgentProvider::kimiCode, [](auto& c) { c.isConnected = true; }, u"已连接 · 账户额度"_s},
        {AgentProvider::codex, [](auto& c) { c.isConnected = true; }, u"已连接 · 只读"_s},
        {AgentProvider::workBuddy, [](auto& c) { c.isConnected = true; }, u"已连接 · 只读"_s},
        {AgentProvider::qoder, [](auto& c) { c.isConnected = true; }, u"已连接 · 只读目录"_s},
        {AgentProvider::qoder,
         [](auto& c) {
             c.isSupported = c.isEnabled = true;
             c.lastReadAt = 5;
         },
         u"未发现安装"_s},
        {AgentProvider::qoder,
         [](auto& c) {
             c.isSupported = c.isInstalled = c.isEnabled = true;
             c.lastReadAt = 5;
         },
         u"等待恢复连接"_s},
        {AgentProvider::qoder, [](auto& c) { c.isSupported = c.isInstalled = true; }, u"已发现 · 未连接"_s},
        {AgentProvider::qoder,
         [](auto& c) {
             // Without isEnabled, the read time decides: this row reads as disconnected, the one
             // above without it as merely discovered.
             c.isSupported = c.isInstalled = true;
             c.lastReadAt = 5;
         },
         u"已断开 · 保留目录"_s},
        {AgentProvider::doubao, [](auto& c) { c.isInstalled = true; }, u"暂未支持本机连接"_s},
    };
    for (const Row& row : rows) {
        LocalAgentConnection connection(row.provider);
        row.set(connection);
        // The account detail comes back exactly as it was set, so it is compared untranslated;
        // fixed labels go through LuneL first.
        const QString expected = row.expected == u"3 个账户"_s ? row.expected : LuneL(row.expected);
        EXPECT_EQ(connection.statusLabel(), expected) << row.expected.toStdString();
    }
}

} // namespace
} // namespace ferrolune::localAgentConnectionTest

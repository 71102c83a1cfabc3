/*
 * Picks the status text by the first test that holds, so the order of the tests is their priority.
 * Paused hides refreshing, refreshing hides an error, and an error hides `connectedDetail`.
 * Installation, support and the last read matter only to an agent that is not connected.
 */
#include "core/sessions/workbuddy/LocalAgentConnection.h"

#include "core/localization/LuneL.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

QString LocalAgentConnection::statusLabel() const
{
    if (isPaused)
        return LuneL(u"已暂停 · 保留目录"_s);
    if (isRefreshing)
        return LuneL(u"正在读取"_s);
    if (error)
        return isConnected ? LuneL(u"部分已连接 · 需处理"_s) : LuneL(u"连接暂不可用 · 可重试"_s);
    if (isConnected) {
        if (connectedDetail)
            return *connectedDetail;
        if (provider == AgentProvider::kimiCode)
            return LuneL(u"已连接 · 账户额度"_s);
        if (provider == AgentProvider::codex || provider == AgentProvider::workBuddy)
            return LuneL(u"已连接 · 只读"_s);
        return LuneL(u"已连接 · 只读目录"_s);
    }
    if (!isSupported)
        return LuneL(u"暂未支持本机连接"_s);
    if (!isInstalled)
        return LuneL(u"未发现安装"_s);
    if (isEnabled)
        return LuneL(u"等待恢复连接"_s);
    return lastReadAt ? LuneL(u"已断开 · 保留目录"_s) : LuneL(u"已发现 · 未连接"_s);
}

} // namespace ferrolune

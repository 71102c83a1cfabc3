#include "app/connections/AgentCardPolicy.h"

#include "core/hooks/AgentHookProviderMapping.h"
#include "core/localization/LuneL.h"
#include "core/sessions/common/AgentIntegration.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

bool AgentCardPolicy::directoryOnly(const AgentProvider& provider)
{
    return AgentIntegration::directoryProviders().contains(provider) && provider != AgentProvider::kimiCode;
}

bool AgentCardPolicy::observationPaused(const AgentProvider& provider, const std::set<LuneFeature>& enabled)
{
    if (enabled.contains(LuneFeature::sessions) || enabled.contains(LuneFeature::kanban))
        return false;
    return directoryOnly(provider) || !enabled.contains(LuneFeature::usage);
}

QString AgentCardPolicy::status(const LocalAgentConnection& connection)
{
    if (connection.provider == AgentProvider::doubaoWork)
        return connection.isInstalled ? LuneL(u"已发现 · 基础入口"_s) : LuneL(u"未发现安装"_s);
    if (connection.provider == AgentProvider::deepSeekHarness)
        return LuneL(u"目录："_s) + connection.statusLabel();
    return connection.statusLabel();
}

QString AgentCardPolicy::sourceConnectTitle(const LocalAgentConnection& connection)
{
    if (connection.provider == AgentProvider::deepSeekHarness)
        return connection.isEnabled ? LuneL(u"刷新目录"_s) : LuneL(u"连接目录"_s);
    if (connection.error)
        return LuneL(u"重试连接"_s);
    return connection.isEnabled ? LuneL(u"刷新"_s) : LuneL(u"连接"_s);
}

QString AgentCardPolicy::cardConnectTitle(const LocalAgentConnection& connection, bool kimiDirectoryOff)
{
    if (connection.provider == AgentProvider::deepSeekHarness)
        return connection.isEnabled ? LuneL(u"刷新目录"_s) : LuneL(u"连接目录"_s);
    return !connection.isEnabled || kimiDirectoryOff ? LuneL(u"连接"_s) : LuneL(u"刷新"_s);
}

QString AgentCardPolicy::connectAccessibleName(const AgentProvider& provider)
{
    if (provider == AgentProvider::deepSeekHarness)
        return LuneL(u"连接或刷新 DSH 目录"_s);
    return LuneL(u"连接或刷新 "_s) + provider.name();
}

QString AgentCardPolicy::enableAccessibleName(const AgentProvider& provider)
{
    if (provider == AgentProvider::deepSeekHarness)
        return LuneL(u"启用 DSH 目录"_s);
    return LuneL(u"启用 "_s) + provider.name();
}

QString AgentCardPolicy::detailTitle(const AgentProvider& provider)
{
    if (agentHookProvider(provider) || provider == AgentProvider::openCode)
        return LuneL(u"官方接入与详情"_s);
    return LuneL(u"详情"_s);
}

bool AgentCardPolicy::mintBorder(const LocalAgentConnection& connection)
{
    return connection.provider != AgentProvider::deepSeekHarness && connection.isConnected;
}

QString AgentCardPolicy::disconnectTitle(const AgentProvider& provider)
{
    return provider == AgentProvider::deepSeekHarness ? LuneL(u"断开目录与状态"_s) : LuneL(u"断开"_s);
}

QString AgentCardPolicy::openTitle(const AgentProvider& provider)
{
    if (provider == AgentProvider::kimiCode)
        return LuneL(u"Kimi Code 控制台"_s);
    if (provider == AgentProvider::codex || provider == AgentProvider::workBuddy)
        return LuneL(u"打开 "_s) + provider.name();
    return {};
}

QString AgentCardPolicy::explanation(const AgentProvider& provider)
{
    if (provider == AgentProvider::workBuddy)
        return LuneL(u"只读对话目录、活动状态和账户积分余额。WorkBuddy 运行时自动更新任务；不读取正文。"_s);
    if (provider == AgentProvider::kimiCode)
        return LuneL(
            u"读取 Kimi Code CLI 的本地会话目录，以及已有登录的订阅额度。Kimi 桌面是独立来源；登录过期请先在 Kimi Code 重新登录。"_s);
    if (provider == AgentProvider::claude)
        return LuneL(
            u"只读 Claude Code CLI 的历史会话目录。下方可另行授权官方事件与条件额度；Claude 桌面与网页不在此范围。"_s);
    if (provider == AgentProvider::cursor)
        return LuneL(
            u"只读 Cursor 本地数据库中的会话目录，不读取消息正文。数据结构不同的版本会提示暂不兼容，并保留已有记录。"_s);
    if (directoryOnly(provider) && !agentHookProvider(provider) && provider != AgentProvider::openCode &&
        provider != AgentProvider::deepSeekHarness)
        return LuneL(
            u"自动读取 {0} 的本地 CLI 会话目录，只保存标题、项目和更新时间。桌面版、插件和云端会话可能使用不同格式；运行状态与额度暂不可用。"_s,
            provider.name());
    return {};
}

} // namespace ferrolune

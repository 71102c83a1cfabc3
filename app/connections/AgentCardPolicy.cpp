/*
 * Turns an agent's catalog descriptor and its current connection into the words, accessible names
 * and yes-or-no choices of its two cards. The descriptor's card kind, reader and opening pick the
 * branch, and the connection's flags pick the wording within it. Nothing is kept between calls, so
 * a caller asks again whenever the connection, the enabled features or the language changes.
 */
#include "app/connections/AgentCardPolicy.h"

#include "core/localization/LuneL.h"
#include "core/model/AgentCatalog.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using Card = AgentDescriptor::Card;
using Opening = AgentDescriptor::Opening;

bool harnessCard(const AgentProvider& provider)
{
    return AgentCatalog::descriptor(provider).card == Card::harness;
}

} // namespace

bool AgentCardPolicy::directoryOnly(const AgentProvider& provider)
{
    const AgentDescriptor agent = AgentCatalog::descriptor(provider);
    return agent.reader == AgentDescriptor::Reader::sessionDirectory && !agent.quotaFollowsDirectory;
}

bool AgentCardPolicy::observationPaused(const AgentProvider& provider, const std::set<LuneFeature>& enabled)
{
    // Either feature alone keeps every agent observed. With only usage enabled, a directory-only
    // agent is paused while the others stay observed; with none of the three enabled, all agents
    // are paused.
    if (enabled.contains(LuneFeature::sessions) || enabled.contains(LuneFeature::kanban))
        return false;
    return directoryOnly(provider) || !enabled.contains(LuneFeature::usage);
}

QString AgentCardPolicy::status(const LocalAgentConnection& connection)
{
    switch (AgentCatalog::descriptor(connection.provider).card) {
    case Card::applicationEntry:
        // An application entry reports installation only, so a connection error never reaches its
        // status line.
        return connection.isInstalled ? LuneL(u"已发现 · 基础入口"_s) : LuneL(u"未发现安装"_s);
    case Card::harness:
        return LuneL(u"目录："_s) + connection.statusLabel();
    case Card::standard:
        break;
    }
    return connection.statusLabel();
}

QString AgentCardPolicy::sourceConnectTitle(const LocalAgentConnection& connection)
{
    if (harnessCard(connection.provider))
        return connection.isEnabled ? LuneL(u"刷新目录"_s) : LuneL(u"连接目录"_s);
    // An error outranks the enabled state, so an agent that is enabled but failed reads as a
    // retry. The harness card has already returned and never shows it.
    if (connection.error)
        return LuneL(u"重试连接"_s);
    return connection.isEnabled ? LuneL(u"刷新"_s) : LuneL(u"连接"_s);
}

QString AgentCardPolicy::cardConnectTitle(const LocalAgentConnection& connection, bool directoryOff)
{
    if (harnessCard(connection.provider))
        return connection.isEnabled ? LuneL(u"刷新目录"_s) : LuneL(u"连接目录"_s);
    // For an enabled agent with its directory off this says connect, by the same condition that
    // sets `connects` in ConnectionsPageModel::connectionCard. Change both together, or the
    // button's words and its action drift apart.
    return !connection.isEnabled || directoryOff ? LuneL(u"连接"_s) : LuneL(u"刷新"_s);
}

QString AgentCardPolicy::connectAccessibleName(const AgentProvider& provider, const QString& title)
{
    // The list's button says only what it does: its name says whose list, after the words shown.
    if (harnessCard(provider))
        return LuneL(u"{0}：DSH 目录"_s, title);
    return LuneL(u"连接或刷新 "_s) + provider.name();
}

QString AgentCardPolicy::enableAccessibleName(const AgentProvider& provider)
{
    if (harnessCard(provider))
        return LuneL(u"启用 DSH 目录"_s);
    return LuneL(u"启用 "_s) + provider.name();
}

QString AgentCardPolicy::detailTitle(const AgentProvider& provider)
{
    const AgentDescriptor agent = AgentCatalog::descriptor(provider);
    // Either an official hook or the OpenCode server status is enough for the longer title.
    if (agent.hook || agent.liveStatus == AgentDescriptor::LiveStatus::openCodeServer)
        return LuneL(u"官方接入与详情"_s);
    return LuneL(u"详情"_s);
}

bool AgentCardPolicy::mintBorder(const LocalAgentConnection& connection)
{
    return !harnessCard(connection.provider) && connection.isConnected;
}

QString AgentCardPolicy::disconnectTitle(const AgentProvider& provider)
{
    return harnessCard(provider) ? LuneL(u"断开目录与状态"_s) : LuneL(u"断开"_s);
}

QString AgentCardPolicy::openTitle(const AgentProvider& provider)
{
    switch (AgentCatalog::descriptor(provider).opening) {
    case Opening::kimiCodeConsole:
        return LuneL(u"Kimi Code 控制台"_s);
    case Opening::codexApplication:
    case Opening::workBuddyApplication:
        return LuneL(u"打开 "_s) + provider.name();
    case Opening::none:
        break;
    }
    return {};
}

} // namespace ferrolune

#include "core/navigation/SourceNavigationPolicy.h"

#include "core/codex/CodexSessionID.h"
#include "core/localization/LuneL.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

SourceOpenAction unavailable(const QString& label, const QString& detail)
{
    return {LuneL(label), false, LuneL(detail), std::nullopt};
}

SourceOpenAction available(const QString& label, const QString& detail, SourceDestination destination)
{
    return {LuneL(label), true, LuneL(detail), destination};
}

SourceOpenAction codexAction(const AgentSession& session, bool codexHandlesLinks,
                             bool preciseNavigationVerified)
{
    if (codexHandlesLinks) {
        const auto thread = CodexSessionID::threadID(session.id);
        const QUuid uuid = thread ? QUuid::fromString(*thread) : QUuid();
        if (!uuid.isNull()) {
            if (preciseNavigationVerified)
                return available(u"返回原对话"_s, u"在 Codex 中查看这条对话，不会发送消息或恢复任务。"_s,
                                 SourceDestination::codexThread(uuid));
            return available(u"打开 Codex"_s, u"打开 Codex 查看进展。"_s,
                             SourceDestination::codexThread(uuid));
        }
    }
    return available(u"打开 Codex"_s, u"打开 Codex 后，可按标题查找这条对话。"_s,
                     SourceDestination::of(SourceDestination::Kind::codexApplication));
}

} // namespace

SourceOpenAction SourceNavigationPolicy::action(const AgentSession& session, bool codexInstalled,
                                                bool codexHandlesLinks, bool preciseNavigationVerified,
                                                bool doubaoWorkInstalled)
{
    if (session.isDemo)
        return unavailable(u"示例没有原始来源"_s, u"示例仅展示界面，不会打开真实对话。"_s);
    if (session.provider == AgentProvider::deepSeekHarness)
        return available(u"打开 dsh"_s,
                         u"打开本机默认端口 3080 的 dsh 后，按标题查找对话；当前 dsh 不支持直接跳转。"_s,
                         SourceDestination::of(SourceDestination::Kind::deepSeekHarnessWeb));
    if (session.provider == AgentProvider::doubaoWork) {
        if (doubaoWorkInstalled)
            return available(u"打开豆包工作"_s, u"打开豆包工作后，可按标题查找这条对话。"_s,
                             SourceDestination::of(SourceDestination::Kind::doubaoWorkApplication));
        return unavailable(u"未找到豆包工作"_s, u"请先在这台电脑上安装豆包工作。"_s);
    }
    if (session.provider == AgentProvider::codex) {
        if (!codexInstalled)
            return unavailable(u"未找到 Codex"_s, u"请先在这台电脑上安装 Codex。"_s);
        return codexAction(session, codexHandlesLinks, preciseNavigationVerified);
    }
    return unavailable(u"暂无法打开来源"_s, u"请在来源应用中查找这条对话。"_s);
}

} // namespace ferrolune

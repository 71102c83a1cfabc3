/*
 * Turns the reason of a failed read into a code for diagnostics and a message for the user. Both
 * are worked out from the reason on each call, and neither names the method of a timed-out
 * request.
 */
#include "core/codex/CodexReadError.h"

#include "core/localization/LuneL.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

QString CodexReadError::diagnosticCode() const
{
    return reason() == Case::requestTimedOut ? u"timedOut"_s : QString::fromLatin1(what());
}

// The switch has no default, so compilers that check enum switches can point out a case without a
// message. The empty text at the end is left for values outside the enum.
QString CodexReadError::errorDescription() const
{
    switch (reason()) {
    case Case::requestTimedOut:
    case Case::timedOut:
        return LuneL(u"Codex 读取超时，已保存的内容未改变，请重试。"_s);
    case Case::accountChanged:
        return LuneL(u"Codex 账户已变化，请重新连接后读取。"_s);
    case Case::notInstalled:
        return LuneL(u"没有找到本机 Codex，请先安装并在 Codex 中登录。"_s);
    case Case::connectionProgramUnavailable:
        return LuneL(
            u"已发现 Codex，但连接组件暂不可用。请更新 Ferrolune 后重试；仍失败可复制连接检查联系支持。"_s);
    case Case::launchFailed:
        return LuneL(
            u"已找到 Codex，但连接组件未能启动。请先打开 Codex 确认能正常使用，再重试连接；仍失败可复制连接检查联系支持。"_s);
    case Case::disconnected:
        return LuneL(u"Codex 读取连接已结束，请重试。"_s);
    case Case::invalidResponse:
        return LuneL(u"当前 Codex 返回格式暂不兼容，已保存内容仍保留。"_s);
    case Case::responseTooLarge:
        return LuneL(u"这段 Codex 对话较大，暂时无法读取。"_s);
    case Case::requestFailed:
        return LuneL(u"Codex 暂时无法提供此项信息，请检查 Codex 登录状态后重试。"_s);
    case Case::invalidArchive:
        return LuneL(u"已保存的 Codex 内容暂时无法读取，原文件已保留。"_s);
    }
    return {};
}

} // namespace ferrolune

#include "core/conversations/LocalConversationFileReadError.h"

#include "core/localization/LuneL.h"

#include <cerrno>

namespace ferrolune {

using namespace Qt::StringLiterals;

LocalConversationFileReadError LocalConversationFileReadError::fromErrno(int error)
{
    switch (error) {
    case EPERM:
    case EACCES:
        return LocalConversationFileReadError(Case::permissionDenied);
    case ENOENT:
    case ENOTDIR:
        return LocalConversationFileReadError(Case::missing);
    case ELOOP:
        return LocalConversationFileReadError(Case::notRegularFile);
    default:
        return LocalConversationFileReadError(Case::readFailed);
    }
}

QString LocalConversationFileReadError::message() const
{
    switch (reason()) {
    case Case::invalidContent:
        return m_content ? m_content->message() : QString();
    case Case::unsupportedFormat:
        return LuneL(u"被动读取仅支持用户选择的 Codex 或 Claude Code JSONL 文件。"_s);
    case Case::notLocalFile:
        return LuneL(u"请选择本机的会话文件。"_s);
    case Case::notRegularFile:
        return LuneL(u"所选项目不是普通文件；不读取目录、符号链接或设备。"_s);
    case Case::missing:
        return LuneL(u"所选会话文件已删除或暂时不存在，已保留上次快照。"_s);
    case Case::permissionDenied:
        return LuneL(u"暂时没有读取所选文件的权限，已保留上次快照。"_s);
    case Case::fileTooLarge:
        return LuneL(u"所选文件超过 10 MiB，已停止读取并保留上次快照。"_s);
    case Case::changedDuringRead:
        return LuneL(u"读取期间文件发生变化，请稍后重试；上次快照保持不变。"_s);
    case Case::readFailed:
        return LuneL(u"暂时无法读取所选文件，已保留上次快照。"_s);
    }
    return {};
}

} // namespace ferrolune

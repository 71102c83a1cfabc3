#include "core/conversations/ConversationImportError.h"

#include "core/localization/LuneL.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

ConversationImportError ConversationImportError::invalidJSON(std::optional<qint64> line)
{
    ConversationImportError error(Case::invalidJSON);
    error.m_line = line;
    return error;
}

ConversationImportError ConversationImportError::invalidField(QString path)
{
    ConversationImportError error(Case::invalidField);
    error.m_path = std::move(path);
    return error;
}

ConversationImportError ConversationImportError::invalidDate(QString path)
{
    ConversationImportError error(Case::invalidDate);
    error.m_path = std::move(path);
    return error;
}

ConversationImportError ConversationImportError::identifierTooLong(QString path)
{
    ConversationImportError error(Case::identifierTooLong);
    error.m_path = std::move(path);
    return error;
}

QString ConversationImportError::message() const
{
    switch (reason()) {
    case Case::invalidJSON:
        if (m_line)
            return LuneL(u"第 {0} 行不是有效的 JSON 对象。"_s, *m_line);
        return LuneL(u"文件不是有效的会话 JSON。"_s);
    case Case::invalidField:
        return LuneL(u"字段 {0} 缺失或格式不正确。"_s, m_path);
    case Case::invalidDate:
        return LuneL(u"字段 {0} 需要有效的 ISO 8601 日期和时区。"_s, m_path);
    case Case::fileTooLarge:
        return LuneL(u"文件超过 10 MiB，请拆分后导入。"_s);
    case Case::unsupportedSchemaVersion:
        return LuneL(u"通用会话文件需要使用 schemaVersion 1。"_s);
    case Case::tooManySessions:
        return LuneL(u"单次导入最多支持 200 条会话。"_s);
    case Case::tooManyMessages:
        return LuneL(u"单次导入最多支持 5000 条消息。"_s);
    case Case::duplicateSessionID:
        return LuneL(u"文件中存在重复的会话 ID，请先整理后导入。"_s);
    case Case::duplicateMessageID:
        return LuneL(u"同一会话内存在重复的消息 ID，请先整理后导入。"_s);
    case Case::inconsistentSession:
        return LuneL(u"这份原生日志包含不同会话的记录，请按会话拆分后导入。"_s);
    case Case::unsupportedConversationChain:
        return LuneL(u"这份日志的会话分支不完整或存在循环，暂时无法可靠还原。"_s);
    case Case::noConversations:
        return LuneL(u"文件中没有可导入的用户或助手文本会话。"_s);
    case Case::identifierTooLong:
        return LuneL(u"字段 {0} 超过 256 字节，请缩短后导入。"_s, m_path);
    }
    return {};
}

} // namespace ferrolune

#include "core/conversations/ImportedSessionRepositoryError.h"

#include "core/localization/LuneL.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

QString ImportedSessionRepositoryError::message() const
{
    switch (reason()) {
    case Case::invalidArchive:
        return LuneL(u"导入记录无法读取或校验失败，原文件已保留。"_s);
    case Case::unsupportedVersion:
        return LuneL(u"导入记录使用了尚不支持的版本，原文件已保留。"_s);
    case Case::limitExceeded:
        return LuneL(u"导入记录超过本地预览容量，请减少会话或消息数量。"_s);
    case Case::snapshotConflict:
        return LuneL(
            u"同一会话的文件包含不同分支、缺少开头或改写过的消息，无法安全合并。本批未导入，现有档案和原始文件均未改动。"_s);
    case Case::timestampRegression:
        return LuneL(
            u"新增消息的会话更新时间早于已保存记录，无法确认快照先后。本批未导入，现有档案和原始文件均未改动。"_s);
    }
    return {};
}

QString ImportedSessionRepositoryError::changedFileMessage() const
{
    switch (reason()) {
    case Case::invalidArchive:
    case Case::unsupportedVersion:
        return message();
    case Case::limitExceeded:
        return LuneL(
            u"导入记录已被另一程序改动，与本机的记录合起来超过本地预览容量，无法一并保存。原文件未改动。"_s);
    case Case::snapshotConflict:
        return LuneL(
            u"导入记录已被另一程序改动，其中同一会话包含不同分支、缺少开头或改写过的消息，无法与本机的记录安全合并。原文件未改动。"_s);
    case Case::timestampRegression:
        return LuneL(
            u"导入记录已被另一程序改动，其中一个会话新增了消息，更新时间却早于本机的记录，无法确认快照先后。原文件未改动。"_s);
    }
    return {};
}

} // namespace ferrolune

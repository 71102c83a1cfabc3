#include "core/continuity/ReminderInboxError.h"

#include "core/localization/LuneL.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

QString ReminderInboxError::message() const
{
    switch (reason()) {
    case Case::invalidArchive:
        return LuneL(u"提醒处理记录无法读取，原文件已保留。"_s);
    case Case::unsupportedVersion:
        return LuneL(u"提醒处理记录版本暂不支持，原文件已保留。"_s);
    case Case::archiveTooLarge:
        return LuneL(u"提醒处理记录超过本地限制，原文件已保留。"_s);
    case Case::storageUnavailable:
        return LuneL(u"提醒状态未能保存，原状态保持不变。"_s);
    case Case::changedOnDisk:
        return LuneL(u"提醒处理记录已在其他位置变更，请重新读取后再试。"_s);
    case Case::occurrenceChanged:
        return LuneL(u"这条记录的提醒时间或进展已变化，请重新查看。"_s);
    case Case::notDue:
        return LuneL(u"这次提醒当前未到期，或正在免打扰时段。"_s);
    }
    return {};
}

} // namespace ferrolune

#include "core/notifications/LuneNotificationStorageError.h"

#include "core/localization/LuneL.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

QString LuneNotificationStorageError::message() const
{
    switch (reason()) {
    case Case::invalid:
        return LuneL(u"通知设置或去重记录无法读取，原文件已保留。"_s);
    case Case::changed:
        return LuneL(u"通知文件已在其他位置变更，请重新读取。"_s);
    case Case::unavailable:
        return LuneL(u"通知设置或去重记录未能保存，已暂停系统通知。"_s);
    case Case::full:
        return LuneL(u"通知去重记录已达到容量限制，已暂停系统通知。"_s);
    }
    return {};
}

} // namespace ferrolune

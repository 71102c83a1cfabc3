#include "core/sessions/workbuddy/WorkBuddyReadError.h"

#include "core/localization/LuneL.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

QString WorkBuddyReadError::message() const
{
    switch (reason()) {
    case Case::unavailable:
        return LuneL(u"未找到可读取的 WorkBuddy 本机会话库，请打开 WorkBuddy 后重试。"_s);
    case Case::invalidDatabase:
        return LuneL(u"WorkBuddy 会话库暂不可读或格式已变化，请稍后刷新。"_s);
    case Case::invalidMetadata:
        return LuneL(u"WorkBuddy 目录数据异常，已保留上次读取结果。"_s);
    case Case::invalidArchive:
        return LuneL(u"本机连接档案损坏，原文件已保留，修复前不会覆盖。"_s);
    }
    return {};
}

} // namespace ferrolune

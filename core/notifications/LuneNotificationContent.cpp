#include "core/notifications/LuneNotificationContent.h"

#include "core/localization/LuneL.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

QString LuneNotificationContent::body(LuneNotificationKind kind)
{
    switch (kind) {
    case LuneNotificationKind::completed:
        return LuneL(u"有一项工作已完成，打开工作台查看。"_s);
    case LuneNotificationKind::needsAttention:
        return LuneL(u"有一项工作需要你关注，打开工作台查看。"_s);
    case LuneNotificationKind::continuityDue:
        return LuneL(u"到了回看进度的时间，打开“接着做”查看。"_s);
    case LuneNotificationKind::idleProjects:
        return LuneL(u"有项目闲置一段时间了，打开“接着做”决定接着做还是放下。"_s);
    }
    return {};
}

QString LuneNotificationContent::openActionLabel()
{
    return LuneL(u"打开工作台"_s);
}

} // namespace ferrolune

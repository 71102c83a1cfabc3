#include "core/notifications/LuneNotificationAuthorization.h"

#include "core/localization/LuneL.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

bool LuneNotificationAuthorization::allowsAlerts() const
{
    switch (status) {
    case Status::authorized:
        return alertEnabled;
    case Status::provisional:
    case Status::ephemeral:
        return true;
    case Status::notDetermined:
    case Status::denied:
    case Status::serviceMissing:
    case Status::unknown:
        return false;
    }
    return false;
}

QString LuneNotificationAuthorization::label() const
{
    switch (status) {
    case Status::notDetermined:
        return LuneL(u"尚未授权"_s);
    case Status::denied:
        return LuneL(u"系统已关闭通知"_s);
    case Status::authorized:
        return alertEnabled ? LuneL(u"系统已授权"_s) : LuneL(u"已授权，但系统提示已关闭"_s);
    case Status::provisional:
        return LuneL(u"系统允许静默通知"_s);
    case Status::ephemeral:
        return LuneL(u"系统暂时允许通知"_s);
    case Status::serviceMissing:
        return LuneL(u"未检测到系统通知服务"_s);
    case Status::unknown:
        break;
    }
    return LuneL(u"系统权限状态未知"_s);
}

QString LuneNotificationAuthorization::soundLabel() const
{
    return soundEnabled ? LuneL(u"系统允许音效"_s) : LuneL(u"系统音效未开启"_s);
}

} // namespace ferrolune

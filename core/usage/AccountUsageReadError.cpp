#include "core/usage/AccountUsageReadError.h"

#include "core/localization/LuneL.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

QString AccountUsageReadError::message() const
{
    switch (reason()) {
    case Case::notSignedIn:
        return LuneL(u"未找到登录信息，请先在来源应用登录，再刷新额度。"_s);
    case Case::signInExpired:
        return LuneL(u"登录已过期，请在来源应用重新登录，再刷新额度。"_s);
    case Case::accessDenied:
        return LuneL(u"来源拒绝额度查询，请确认账户权限后刷新。"_s);
    case Case::protectedCredential:
        return LuneL(
            u"WorkBuddy 已保护登录凭据，当前连接暂不支持自动读取积分。请先在 WorkBuddy 内查看，无需反复授权。"_s);
    case Case::invalidResponse:
        return LuneL(u"来源返回的额度格式已变化，未显示旧余额。"_s);
    case Case::requestFailed:
        return LuneL(u"额度读取失败，请检查网络后刷新。"_s);
    case Case::accountChanged:
        return LuneL(u"来源账户已变化，请刷新额度。"_s);
    case Case::unsupported:
        return LuneL(u"此来源暂未支持账户额度。"_s);
    }
    return LuneL(u"额度读取失败，请检查网络后刷新。"_s);
}

} // namespace ferrolune

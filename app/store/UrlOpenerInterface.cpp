#include "app/store/UrlOpenerInterface.h"

#include "core/localization/LuneL.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

QString UrlOpenerInterface::unavailableText()
{
    return LuneL(u"没有可以打开它的程序。请安装 xdg-utils（提供 xdg-open）后重试。"_s);
}

QString UrlOpenerInterface::refusedText(int status)
{
    return LuneL(u"未能打开：xdg-open 以状态 {0} 结束。请在桌面设置中为它选择默认程序后重试。"_s, status);
}

QCoro::Task<std::optional<QString>> UrlOpenerInterface::answered(std::optional<QString> refusal)
{
    co_return refusal;
}

} // namespace ferrolune

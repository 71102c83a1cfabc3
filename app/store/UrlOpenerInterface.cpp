#include "app/store/UrlOpenerInterface.h"

#include "core/localization/LuneL.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

QString UrlOpenerInterface::unavailableText()
{
    return LuneL(u"没有可以打开它的程序。请安装 xdg-utils（提供 xdg-open）后重试。"_s);
}

} // namespace ferrolune

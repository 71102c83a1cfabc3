#include "core/navigation/SourceOpenError.h"

#include "core/localization/LuneL.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

QString SourceOpenError::message() const
{
    switch (reason()) {
    case Case::unavailable:
        return LuneL(u"暂时无法打开 Codex，请检查应用是否仍已安装。"_s);
    case Case::doubaoWorkUnavailable:
        return LuneL(u"未能打开豆包工作，请检查安装后重试。"_s);
    case Case::dshUnavailable:
        return LuneL(
            u"未能在默认端口 3080 确认 dsh。请先运行 dsh web；若使用其他端口，请打开终端显示的地址。"_s);
    case Case::dshBrowserUnavailable:
        return LuneL(u"未能打开浏览器，请从 dsh 终端打开网页地址。"_s);
    }
    return {};
}

} // namespace ferrolune

/*
 * Picks the user's text for the reason a local-tool file or run failed and passes it through
 * LuneL; a value outside the enum yields an empty string.
 */
#include "core/storage/LuneLocalToolError.h"

#include "core/localization/LuneL.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

QString LuneLocalToolError::message() const
{
    switch (reason()) {
    case Case::invalid:
        return LuneL(u"保存内容无效或无法读取，原文件已保留。"_s);
    case Case::changed:
        return LuneL(u"保存文件已发生变化，请重新读取后再试。"_s);
    case Case::unavailable:
        return LuneL(u"未能保存，原有内容保持不变。"_s);
    case Case::badDirectory:
        return LuneL(u"工作目录不存在或不是文件夹。"_s);
    case Case::launchFailed:
        return LuneL(u"未能启动本次运行。"_s);
    }
    return {};
}

} // namespace ferrolune

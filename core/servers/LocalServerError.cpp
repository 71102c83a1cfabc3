#include "core/servers/LocalServerError.h"

#include "core/localization/LuneL.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

QString LocalServerError::errorDescription() const
{
    switch (reason()) {
    case Case::scanUnavailable:
        return LuneL(u"本机监听信息暂不可读，请重试。"_s);
    case Case::staleIdentity:
        return LuneL(u"服务进程或端口已变化，请刷新后重新选择。"_s);
    case Case::stopDenied:
        return LuneL(u"无法确认是当前用户的开发进程，不允许停止。"_s);
    case Case::stopFailed:
        return LuneL(u"停止请求未成功，请在原终端检查。"_s);
    }
    return {};
}

} // namespace ferrolune

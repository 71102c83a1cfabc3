#include "app/harness/DeepSeekHarnessStatusLabel.h"

#include "core/localization/LuneL.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

QString DeepSeekHarnessStatusLabel::text(const Input& input)
{
    if (input.credentialBusy && !input.enabled)
        return LuneL(u"实时状态：正在恢复连接"_s);
    if (!input.enabled)
        return LuneL(u"实时状态：未连接"_s);
    if (input.paused)
        return LuneL(u"实时状态：已暂停"_s);
    if (input.statusReadLimited)
        return LuneL(u"实时状态：读取受限"_s);
    if (input.connected)
        return LuneL(u"实时状态：已连接"_s);
    if (input.needsNewURL)
        return LuneL(u"实时状态：请更新启动网址"_s);
    if (input.hasError)
        return LuneL(u"实时状态：自动重连中"_s);
    return LuneL(u"实时状态：等待连接"_s);
}

} // namespace ferrolune

#include "app/store/LuneFeature.h"

#include "core/localization/LuneL.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

QString title(LuneFeature feature)
{
    switch (feature) {
    case LuneFeature::sessions:
        return LuneL(u"对话"_s);
    case LuneFeature::popout:
        return LuneL(u"独立对话"_s);
    case LuneFeature::usage:
        return LuneL(u"用量"_s);
    case LuneFeature::routes:
        return LuneL(u"快捷目录"_s);
    case LuneFeature::actions:
        return LuneL(u"快捷命令"_s);
    case LuneFeature::views:
        return LuneL(u"终端工作区"_s);
    case LuneFeature::servers:
        return LuneL(u"本地服务"_s);
    case LuneFeature::kanban:
        return LuneL(u"看板"_s);
    }
    return {};
}

} // namespace ferrolune

#include "core/continuity/IdleProjectError.h"

#include "core/localization/LuneL.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

QString IdleProjectError::message() const
{
    switch (reason()) {
    case Case::invalidArchive:
        return LuneL(u"闲置项目的处理记录无法读取，原文件已保留。"_s);
    case Case::unsupportedVersion:
        return LuneL(u"闲置项目的处理记录版本暂不支持，原文件已保留。"_s);
    case Case::archiveTooLarge:
        return LuneL(u"闲置项目的处理记录超过本地限制，原文件已保留。"_s);
    case Case::storageUnavailable:
        return LuneL(u"闲置项目的处理状态未能保存，原状态保持不变。"_s);
    case Case::changedOnDisk:
        return LuneL(u"闲置项目的处理记录已在其他位置变更，请重新读取后再试。"_s);
    }
    return {};
}

} // namespace ferrolune

/*
 * Picks the user's text for the reason a workspace archive was refused; only the
 * unsupported-version text takes an argument, the version that was found.
 */
#include "core/storage/WorkspaceRepositoryError.h"

#include "core/localization/LuneL.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

QString WorkspaceRepositoryError::message() const
{
    switch (reason()) {
    case Case::unsupportedSchemaVersion:
        return LuneL(u"本地记录使用了暂不支持的版本（{0}），原文件已保留。"_s, m_version);
    case Case::invalidArchive:
        return LuneL(u"本地记录无法读取，原文件已保留。请先保留备份，再处理损坏的记录。"_s);
    case Case::changed:
        return LuneL(u"本地记录已变化或尚未加载，本次保存未覆盖原文件。请重新打开应用后再试。"_s);
    }
    return {};
}

} // namespace ferrolune

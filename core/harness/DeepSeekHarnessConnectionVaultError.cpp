#include "core/harness/DeepSeekHarnessConnectionVaultError.h"

#include "core/localization/LuneL.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

QString DeepSeekHarnessConnectionVaultError::message() const
{
    switch (reason()) {
    case Case::authorizationRequired:
        return LuneL(u"需要允许 Ferrolune 访问已保存的 DSH 连接，原记录已保留。"_s);
    case Case::unavailable:
        return LuneL(u"暂时无法读取、保存或删除密钥环中的 DSH 连接，请稍后重试。"_s);
    case Case::invalidSavedAddress:
        return LuneL(u"密钥环中的 DSH 启动网址无效，请更新启动网址。"_s);
    }
    return {};
}

} // namespace ferrolune

#include "app/usage/UsageLocale.h"

#include "core/localization/LuneLocalization.h"

namespace ferrolune {

QLocale usageLocale()
{
    const bool english = LuneLocalization::shared().resolvedLanguage() == LuneLanguage::english;
    return english ? QLocale(QLocale::English, QLocale::UnitedStates)
                   : QLocale(QLocale::Chinese, QLocale::China);
}

} // namespace ferrolune

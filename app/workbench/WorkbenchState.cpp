/*
 * Writes dates and times with the state's clock setting and the language resolved at each call, so
 * the same state can give different text after a language change.
 */
#include "app/workbench/WorkbenchState.h"

#include "app/design/LuneDateTexts.h"
#include "core/localization/LuneLocalization.h"

namespace ferrolune {

QString WorkbenchSettingsState::dateTimeText(Instant date) const
{
    return LuneDateTexts::dateTime(date, clock, LuneLocalization::shared().resolvedLanguage());
}

QString WorkbenchSettingsState::clockText(Instant date) const
{
    return LuneDateTexts::clock(date, clock, LuneLocalization::shared().resolvedLanguage());
}

} // namespace ferrolune

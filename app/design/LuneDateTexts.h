#pragma once

#include "core/localization/LuneLanguage.h"
#include "hooksupport/Instant.h"

#include <QString>

namespace ferrolune {

// The date and time texts whose form follows the clock setting and the interface
// language. `language` is a resolved one (Chinese or English), the instant is shown
// in the local time zone.
namespace LuneDateTexts {

// "Dec 12, 2026 3:07 PM" / "2026年12月12日 15:07".
QString dateTime(Instant date, const QString& clock, LuneLanguage language);
// The time of day by the clock setting ("auto", "12" or "24"); empty for any other.
QString clock(Instant date, const QString& clock, LuneLanguage language);
// How long until a quota resets, in whole hours rounded up.
QString quotaResetCountdown(Instant reset, Instant now);
// How long ago (or, beyond a minute, how soon) `date` is, seen at `now`.
QString relativeTime(Instant date, Instant now);

} // namespace LuneDateTexts

} // namespace ferrolune

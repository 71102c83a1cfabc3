/*
 * Passes each message to the shared LuneLocalization, which renders the text.
 */
#include "core/localization/LuneL.h"

#include "core/localization/LuneLocalization.h"

namespace ferrolune {

QString LuneL(const LuneLocalizedMessage& message)
{
    return LuneLocalization::shared().render(message);
}

} // namespace ferrolune

/*
 * Builds the id from provider and date; the token count plays no part.
 */
#include "core/usage/UsageHistoryPoint.h"

#include "core/model/SecondsText.h"

namespace ferrolune {

QString UsageHistoryPoint::id() const
{
    return provider.rawValue() + u'-' + SecondsText::withFraction(unixFromInstant(date));
}

} // namespace ferrolune

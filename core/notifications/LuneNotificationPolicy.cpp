#include "core/notifications/LuneNotificationPolicy.h"

#include <cmath>

namespace ferrolune {

bool LuneNotificationPolicy::fitsIdentifierLimit(const QString& identifier)
{
    // Every UTF-16 unit takes at most 3 bytes, so only long texts need counting.
    if (identifier.size() * 3 <= maximumIdentifierBytes)
        return true;
    return identifier.toUtf8().size() <= maximumIdentifierBytes;
}

bool LuneNotificationPolicy::isUsableIdentifier(const QString& identifier)
{
    return !identifier.isEmpty() && fitsIdentifierLimit(identifier);
}

LuneNotificationDecision LuneNotificationPolicy::decision(const LuneNotificationEvent& event,
                                                          const LuneNotificationPreferences& preferences,
                                                          const LuneNotificationLedger& ledger,
                                                          bool authorized, Instant now,
                                                          const QTimeZone& calendar)
{
    return decision(event, event.key(), preferences, ledger, authorized, now, calendar);
}

LuneNotificationDecision LuneNotificationPolicy::decision(
    const LuneNotificationEvent& event, const QString& key, const LuneNotificationPreferences& preferences,
    const LuneNotificationLedger& ledger, bool authorized, Instant now, const QTimeZone& calendar)
{
    using Decision = LuneNotificationDecision;
    if (event.isDemo)
        return Decision::ignore;
    if (!isUsableIdentifier(event.sourceID) || !isUsableIdentifier(event.occurrenceID))
        return Decision::ignore;
    if (!std::isfinite(event.occurredAt) || event.occurredAt > now)
        return Decision::ignore;
    if (ledger.consumed.contains(key))
        return Decision::ignore;
    const bool session = !isContinuity(event.kind);
    if (session) {
        if (!ledger.hasBaseline)
            return Decision::consume;
        if (ledger.observationStartedAt && event.occurredAt < *ledger.observationStartedAt)
            return Decision::consume;
    }
    if (!preferences.allows(event.kind))
        return Decision::consume;
    if (session && now - event.occurredAt > freshness)
        return Decision::consume;
    if (!authorized || !preferences.isValid() || preferences.isQuiet(now, calendar))
        return Decision::deferUntilAllowed;
    return Decision::deliver;
}

} // namespace ferrolune

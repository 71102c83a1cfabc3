#include "core/notifications/LuneNotificationClick.h"

#include "core/json/JsonEnum.h"
#include "core/notifications/LuneNotificationEvent.h"
#include "core/notifications/LuneNotificationPolicy.h"

namespace ferrolune {

std::optional<LuneNotificationTarget> LuneNotificationClick::target(
    const QString& identifier, const std::optional<QString>& kind, const std::optional<QString>& sourceID,
    const std::optional<QString>& occurrenceID, const LuneNotificationLedger& ledger)
{
    const std::optional<LuneNotificationKind> parsed =
        kind ? enumFromRawValue<LuneNotificationKind>(*kind) : std::nullopt;
    if (!parsed || !sourceID || !occurrenceID)
        return std::nullopt;
    if (!LuneNotificationPolicy::isUsableIdentifier(*sourceID) ||
        !LuneNotificationPolicy::fitsIdentifierLimit(*occurrenceID))
        return std::nullopt;
    if (!ledger.consumed.contains(identifier))
        return std::nullopt;
    const LuneNotificationEvent event{*parsed, *sourceID, *occurrenceID, 0, false};
    if (event.key() != identifier)
        return std::nullopt;
    return LuneNotificationTarget{*parsed, *sourceID};
}

} // namespace ferrolune

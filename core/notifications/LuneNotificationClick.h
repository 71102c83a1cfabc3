#pragma once

#include "core/notifications/LuneNotificationLedger.h"
#include "core/notifications/LuneNotificationTarget.h"

#include <QString>
#include <optional>

namespace ferrolune {

// Checks a clicked notification against what was delivered: only a notification whose
// identifier is a consumed key and the key of its own user info opens anything.
class LuneNotificationClick final
{
public:
    LuneNotificationClick() = delete;

    static std::optional<LuneNotificationTarget> target(const QString& identifier,
                                                        const std::optional<QString>& kind,
                                                        const std::optional<QString>& sourceID,
                                                        const std::optional<QString>& occurrenceID,
                                                        const LuneNotificationLedger& ledger);
};

} // namespace ferrolune

#pragma once

#include "core/notifications/LuneNotificationDecision.h"
#include "core/notifications/LuneNotificationEvent.h"
#include "core/notifications/LuneNotificationLedger.h"
#include "core/notifications/LuneNotificationPreferences.h"

#include <QTimeZone>

namespace ferrolune {

// Decides what to do with one event at one moment: each occurrence at most once, nothing from
// before observation began or while switched off, held back by permission and quiet hours.
class LuneNotificationPolicy final
{
public:
    LuneNotificationPolicy() = delete;

    // The longest source or occurrence identifier, in UTF-8 bytes.
    static constexpr qsizetype maximumIdentifierBytes = 4096;
    // A session's event older than this is no longer worth showing.
    static constexpr double freshness = 86400;

    static LuneNotificationDecision decision(const LuneNotificationEvent& event,
                                             const LuneNotificationPreferences& preferences,
                                             const LuneNotificationLedger& ledger, bool authorized,
                                             Instant now, const QTimeZone& calendar);
    // The same with the event's key already computed.
    static LuneNotificationDecision decision(const LuneNotificationEvent& event, const QString& key,
                                             const LuneNotificationPreferences& preferences,
                                             const LuneNotificationLedger& ledger, bool authorized,
                                             Instant now, const QTimeZone& calendar);

    // Not empty and within maximumIdentifierBytes.
    static bool isUsableIdentifier(const QString& identifier);
    static bool fitsIdentifierLimit(const QString& identifier);
};

} // namespace ferrolune

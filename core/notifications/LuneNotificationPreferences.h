#pragma once

#include "core/json/JsonRecord.h"
#include "core/notifications/LuneNotificationKind.h"
#include "hooksupport/Instant.h"

#include <QTimeZone>
#include <cstdint>

namespace ferrolune {

// The user's choices about system notifications; off until the user turns them on.
struct LuneNotificationPreferences
{
    bool enabled = false;
    bool completed = true;
    bool needsAttention = true;
    bool continuityDue = true;
    bool sound = true;
    bool quietEnabled = true;
    // Minutes after local midnight; the end is the first minute after the quiet hours.
    std::int64_t quietStartMinute = 1320;
    std::int64_t quietEndMinute = 540;

    // Both quiet minutes lie in a day.
    bool isValid() const;
    // Notifications are on and so is the kind's own switch.
    bool allows(LuneNotificationKind kind) const;
    // `date` falls in the quiet hours of `calendar`'s zone; seconds are ignored.
    bool isQuiet(Instant date, const QTimeZone& calendar) const;

    static bool isMinuteOfDay(std::int64_t minute) { return minute >= 0 && minute <= 1439; }

    friend bool operator==(const LuneNotificationPreferences&, const LuneNotificationPreferences&) = default;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("enabled", self.enabled);
        field("completed", self.completed);
        field("needsAttention", self.needsAttention);
        field("continuityDue", self.continuityDue);
        field("sound", self.sound);
        field("quietEnabled", self.quietEnabled);
        field("quietStartMinute", self.quietStartMinute);
        field("quietEndMinute", self.quietEndMinute);
    }
};

} // namespace ferrolune

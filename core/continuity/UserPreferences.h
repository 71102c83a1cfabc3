#pragma once

#include "core/json/JsonRecord.h"

#include <cstdint>

namespace ferrolune {

// The in-application reminder settings kept in workspace.json. The defaults
// hold for values made here only; a stored object must carry every key.
struct UserPreferences
{
    bool remindersEnabled = true;
    bool quietHoursEnabled = true;
    // Whole hours of the local day, kept as stored (never clamped).
    std::int64_t quietStartHour = 22;
    std::int64_t quietEndHour = 9;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("remindersEnabled", self.remindersEnabled);
        field("quietHoursEnabled", self.quietHoursEnabled);
        field("quietStartHour", self.quietStartHour);
        field("quietEndHour", self.quietEndHour);
    }

    friend bool operator==(const UserPreferences&, const UserPreferences&) = default;
};

} // namespace ferrolune

#pragma once

#include "core/continuity/ReminderOccurrence.h"
#include "core/json/JsonRecord.h"

namespace ferrolune {

// The user handled this occurrence of a reminder at `acknowledgedAt`.
struct ReminderAcknowledgement
{
    ReminderOccurrence occurrence;
    Instant acknowledgedAt = 0;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("occurrence", self.occurrence);
        field("acknowledgedAt", self.acknowledgedAt);
    }

    friend bool operator==(const ReminderAcknowledgement&, const ReminderAcknowledgement&) = default;
};

} // namespace ferrolune

#pragma once

#include "hooksupport/Instant.h"

#include <QString>
#include <optional>

namespace ferrolune {

// One occurrence of a record's reminder: acknowledging it covers exactly these values.
struct ReminderOccurrence
{
    QString recordID;
    bool isDemo = false;
    Instant lastProgressAt = 0;
    std::optional<Instant> remindAt;

    friend bool operator==(const ReminderOccurrence&, const ReminderOccurrence&) = default;
};

} // namespace ferrolune

#pragma once

#include "core/continuity/ContinuityRecord.h"
#include "core/json/JsonRecord.h"
#include "hooksupport/Instant.h"

#include <QHashFunctions>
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

    // The record's current occurrence, its dates at full precision.
    static ReminderOccurrence of(const ContinuityRecord& record)
    {
        return {record.id, record.isDemo, record.lastProgressAt, record.remindAt};
    }

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("recordID", self.recordID);
        field("isDemo", self.isDemo);
        field("lastProgressAt", self.lastProgressAt);
        field("remindAt", self.remindAt);
    }

    friend bool operator==(const ReminderOccurrence&, const ReminderOccurrence&) = default;

    friend size_t qHash(const ReminderOccurrence& occurrence, size_t seed = 0) noexcept
    {
        seed = qHashMulti(seed, occurrence.recordID, occurrence.isDemo, occurrence.lastProgressAt,
                          occurrence.remindAt.has_value());
        return occurrence.remindAt ? qHashMulti(seed, *occurrence.remindAt) : seed;
    }
};

} // namespace ferrolune

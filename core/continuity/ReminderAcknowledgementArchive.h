#pragma once

#include "core/continuity/ReminderAcknowledgement.h"
#include "core/json/JsonRecord.h"

#include <QList>
#include <cstdint>

namespace ferrolune {

// The content of reminder-acknowledgements.json, oldest acknowledgement first.
struct ReminderAcknowledgementArchive
{
    static constexpr std::int64_t currentSchemaVersion = 1;

    std::int64_t schemaVersion = currentSchemaVersion;
    QList<ReminderAcknowledgement> acknowledgements;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("schemaVersion", self.schemaVersion);
        field("acknowledgements", self.acknowledgements);
    }

    friend bool operator==(const ReminderAcknowledgementArchive&,
                           const ReminderAcknowledgementArchive&) = default;
};

} // namespace ferrolune

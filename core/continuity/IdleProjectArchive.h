#pragma once

#include "core/continuity/IdleProjectDecision.h"
#include "core/json/JsonRecord.h"

#include <QList>
#include <cstdint>

namespace ferrolune {

// The content of idle-projects.json: the idle threshold and the user's decisions.
struct IdleProjectArchive
{
    static constexpr std::int64_t currentSchemaVersion = 1;

    std::int64_t schemaVersion = currentSchemaVersion;
    int thresholdDays = 7;
    QList<IdleProjectDecision> decisions;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("schemaVersion", self.schemaVersion);
        field("thresholdDays", self.thresholdDays);
        field("decisions", self.decisions);
    }

    friend bool operator==(const IdleProjectArchive&, const IdleProjectArchive&) = default;
};

} // namespace ferrolune

#pragma once

#include "core/continuity/ContinuityRecord.h"
#include "core/continuity/UserPreferences.h"
#include "core/json/JsonRecord.h"

#include <QList>
#include <cstdint>

namespace ferrolune {

// The whole content of workspace.json: the continuity records and the
// reminder settings under a schema version.
struct WorkspaceArchive
{
    static constexpr std::int64_t currentSchemaVersion = 1;

    std::int64_t schemaVersion = currentSchemaVersion;
    QList<ContinuityRecord> records;
    UserPreferences preferences;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("schemaVersion", self.schemaVersion);
        field("records", self.records);
        field("preferences", self.preferences);
    }

    friend bool operator==(const WorkspaceArchive&, const WorkspaceArchive&) = default;
};

} // namespace ferrolune

#pragma once

#include "core/json/JsonEnum.h"
#include "core/json/JsonRecord.h"
#include "hooksupport/Instant.h"

#include <QString>
#include <array>
#include <optional>

namespace ferrolune {

// What the user decided about one idle project.
struct IdleProjectDecision
{
    enum class Kind
    {
        resumed,
        snoozed,
        dropped
    };

    QString key;
    Kind kind = Kind::resumed;
    Instant decidedAt = 0;
    Instant activityAtDecision = 0;
    std::optional<Instant> until;
    QString displayName;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("key", self.key);
        field("kind", self.kind);
        field("decidedAt", self.decidedAt);
        field("activityAtDecision", self.activityAtDecision);
        field("until", self.until);
        field("displayName", self.displayName);
    }

    friend bool operator==(const IdleProjectDecision&, const IdleProjectDecision&) = default;
};

template <> struct EnumNames<IdleProjectDecision::Kind>
{
    static constexpr std::array<std::string_view, 3> names{"resumed", "snoozed", "dropped"};
};

} // namespace ferrolune

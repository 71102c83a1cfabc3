#pragma once

#include "core/json/JsonEnum.h"
#include "core/json/JsonRecord.h"
#include "core/model/EvidenceKind.h"
#include "hooksupport/Instant.h"

#include <QStringList>
#include <array>
#include <optional>

namespace ferrolune {

// What the user meant to pick up later: a piece of work's goal, progress,
// decisions and open items, the sessions it came from and when to be reminded.
struct ContinuityRecord
{
    enum class State
    {
        active,
        snoozed,
        parked,
        completed
    };

    QString id;
    QString title;
    QString goal;
    QString lastProgress;
    QStringList decisions;
    QStringList pendingItems;
    QStringList sourceSessionIDs;
    EvidenceKind evidence = EvidenceKind::userConfirmed;
    State state = State::active;
    Instant savedAt = 0;
    Instant lastProgressAt = 0;
    std::optional<Instant> remindAt;
    bool isDemo = false;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("id", self.id);
        field("title", self.title);
        field("goal", self.goal);
        field("lastProgress", self.lastProgress);
        field("decisions", self.decisions);
        field("pendingItems", self.pendingItems);
        field("sourceSessionIDs", self.sourceSessionIDs);
        field("evidence", self.evidence);
        field("state", self.state);
        field("savedAt", self.savedAt);
        field("lastProgressAt", self.lastProgressAt);
        field("remindAt", self.remindAt);
        field("isDemo", self.isDemo);
    }

    friend bool operator==(const ContinuityRecord&, const ContinuityRecord&) = default;
};

template <> struct EnumNames<ContinuityRecord::State>
{
    static constexpr std::array<std::string_view, 4> names{"active", "snoozed", "parked", "completed"};
};

// The state's text in the interface language.
QString label(ContinuityRecord::State state);

} // namespace ferrolune

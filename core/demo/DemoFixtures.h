#pragma once

#include "core/continuity/ContinuityRecord.h"
#include "core/model/AgentSession.h"
#include "core/model/UsageSnapshot.h"
#include "hooksupport/Instant.h"

#include <QList>

namespace ferrolune {

// The example content shown in demo mode: six sessions, two accounts' usage
// and four continuity records, all marked as demo data. Times are offsets
// from `now`, and texts are rendered in the interface language of the
// moment, so every call builds fresh values.
class DemoFixtures final
{
public:
    static QList<AgentSession> sessions(Instant now);
    // Codex first, then Claude Code.
    static QList<UsageSnapshot> usage(Instant now);
    // Kept in workspace.json in the language of the first start, and editable there.
    static QList<ContinuityRecord> records(Instant now);
    // A stored record as it is shown: an example's texts in the current interface language,
    // whichever language they were stored in; what a person wrote stays as written.
    static ContinuityRecord shown(ContinuityRecord record);
};

} // namespace ferrolune

#pragma once

#include "core/codex/CodexModelConfiguration.h"
#include "core/codex/activity/CodexActivitySnapshot.h"
#include "core/harness/DeepSeekHarnessActivityEvidence.h"
#include "core/hooks/AgentHookSessionObservation.h"
#include "core/model/AgentProvider.h"
#include "core/model/AgentSession.h"
#include "core/model/SessionPhase.h"
#include "core/panel/LiveTaskModelSource.h"
#include "core/servers/OpenCodeActivityEvidence.h"
#include "core/sessions/workbuddy/WorkBuddyActivitySnapshot.h"
#include "hooksupport/Instant.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace ferrolune {

// One session seen together with the freshest live evidence about it: its live state, decided once
// by the sessions merge at one instant and read as it stands by the list, the panel, the board and
// the notifications alike. The decision holds until `decidedUntil`, when the merge decides again.
struct LiveTaskDetail
{
    QString id;
    QString title;
    QString summary;
    AgentProvider provider;
    SessionPhase phase = SessionPhase::unknown;
    // When the evidence behind the decision was read (for Codex, its activity's read, not the
    // desktop app's); none without evidence.
    std::optional<Instant> observedAt;
    std::optional<Instant> runtimeObservedAt;
    std::optional<Instant> expiresAt;
    std::optional<Instant> runStartedAt;
    std::optional<Instant> runEndedAt;
    Instant sourceUpdatedAt = 0;
    std::optional<Instant> lastActivityAt;
    std::optional<QString> model;
    std::optional<Instant> modelReportedAt;
    std::optional<LiveTaskModelSource> modelSource;
    QString evidenceLabel;
    // The turn the Codex activity reports, which names its notifications.
    std::optional<QString> turnID;
    // The first instant after the decision at which its evidence may say another phase; none while
    // only new evidence can change it.
    std::optional<Instant> decidedUntil;
    // The phase is a hook's, also on a row that the hook's own row landed on.
    bool hookObserved = false;

    // One record per session with live evidence, plus the dsh tasks running at the evidence's read
    // that no session claims; running first, then newest first, then by id. Each phase and its
    // `decidedUntil` are the decision of its evidence at `now` (that evidence's `decideAt`).
    static QList<LiveTaskDetail>
    make(const QList<AgentSession>& sessions, const QHash<QString, CodexActivitySnapshot>& activities,
         Instant now, const QHash<QString, CodexModelConfiguration>& modelConfigurations,
         const QHash<QString, WorkBuddyActivitySnapshot>& workBuddyActivities,
         const QList<AgentHookSessionObservation>& officialHookObservations,
         const std::optional<OpenCodeActivityEvidence>& openCodeActivity,
         const std::optional<DeepSeekHarnessActivityEvidence>& deepSeekHarnessActivity);
    // The order of `make`: running first, then newest first, then by id.
    static bool comesFirst(const LiveTaskDetail& left, const LiveTaskDetail& right);

    // The earliest `decidedUntil` of `tasks`: when the merge must decide again.
    static std::optional<Instant> nextDecision(const QList<LiveTaskDetail>& tasks);

    // Seconds of the current run at `at`, or nothing while it is not known to be open or closed;
    // whether it is open is the decided phase's.
    std::optional<double> elapsed(Instant at) const;
    // The caption of `model`, in the interface language of the moment.
    QString modelLabel() const;

    friend bool operator==(const LiveTaskDetail&, const LiveTaskDetail&) = default;
};

} // namespace ferrolune

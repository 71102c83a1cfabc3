#pragma once

#include "core/model/AgentProvider.h"
#include "core/model/SessionPhase.h"
#include "core/panel/LiveTaskModelSource.h"
#include "hooksupport/Instant.h"

#include <QString>
#include <optional>

namespace ferrolune {

// One session seen together with the freshest live evidence about it: one row of the panel's
// task list. The builder lives behind LiveTaskDetailBuilderInterface.
struct LiveTaskDetail
{
    QString id;
    QString title;
    QString summary;
    AgentProvider provider;
    SessionPhase phase = SessionPhase::unknown;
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

    friend bool operator==(const LiveTaskDetail&, const LiveTaskDetail&) = default;
};

} // namespace ferrolune

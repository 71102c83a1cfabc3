#include "core/hooks/AgentHookSessionRow.h"

#include "core/hooks/AgentHookProviderMapping.h"
#include "core/localization/LuneL.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

AgentSession agentHookSessionRow(const AgentHookSessionObservation& observation)
{
    const AgentProvider provider = agentProvider(observation.provider);
    // Twelve characters, not bytes: a source id is not promised to be ASCII.
    const QString source = QString::fromStdString(observation.sourceSessionID);
    qsizetype cut = 0;
    for (int count = 0; cut < source.size() && count < 12; ++count)
        cut += source.at(cut).isHighSurrogate() && cut + 1 < source.size() ? 2 : 1;

    AgentSession row;
    row.id = u"official-hook:"_s + QString::fromStdString(observation.id);
    row.title = provider.name() + u" · "_s + source.first(cut);
    row.projectName = LuneL(u"官方事件观测"_s);
    row.provider = provider;
    row.phase = observation.uncertainty ? SessionPhase::unknown : observation.phase;
    row.updatedAt = observation.receivedAt;
    row.evidence = EvidenceKind::agentReported;
    return row;
}

} // namespace ferrolune

#pragma once

#include "core/installations/AgentInstallation.h"

#include <QStringList>
#include <optional>

namespace ferrolune {

// The version lines of an agent's connection card: which versions were found, why one could
// not be confirmed, and that a version proves nothing about connecting. Pure.
class AgentVersionEvidence
{
public:
    AgentVersionEvidence() = delete;

    // No lines without an installation record.
    static QStringList lines(const std::optional<AgentInstallation>& installation);
    // The text of a version issue; empty for none.
    static QString issueText(AgentVersionIssue issue);
};

} // namespace ferrolune

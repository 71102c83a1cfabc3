#pragma once

#include "core/model/AgentSession.h"
#include "hooksupport/Instant.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace ferrolune {

// The session of one Kimi Code session directory, in either of its two layouts.
class KimiSessionBuilder
{
public:
    KimiSessionBuilder() = delete;

    // The work-directory layout: <sessions>/<md5 of the work directory>/<uuid>.
    static AgentSession kimi(const QString& directory, const QString& workspace, Instant now,
                             const std::optional<QByteArray>& stateData);
    // The current layout, its metadata charged to `bytes`.
    static AgentSession kimiCurrent(const QString& directory, const std::optional<QString>& workspaceHint,
                                    Instant now, qint64& bytes);
};

} // namespace ferrolune

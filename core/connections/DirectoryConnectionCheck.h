#pragma once

#include "core/connections/LocalDirectoryState.h"
#include "core/installations/AgentInstallation.h"
#include "core/model/AgentProvider.h"

#include <QHash>
#include <QString>
#include <optional>

namespace ferrolune {

// The first part of the copyable connection check: how every catalog agent was found and how
// its directory connection stands. Flags, versions, counts and codes only. Pure.
class DirectoryConnectionCheck
{
public:
    DirectoryConnectionCheck() = delete;

    struct Inputs
    {
        QString system;
        std::optional<QString> version;
        std::optional<QString> build;
        QHash<AgentProvider, AgentInstallation> installations;
        QHash<AgentProvider, LocalDirectoryState> states;
    };

    // Lines joined by line feeds, none after the last.
    static QString report(const Inputs& inputs);
    // Outside text as one field of a line: no control or format characters, no line or
    // paragraph separators, no ";", at most 64 bytes of UTF-8.
    static QString field(const QString& text);
};

} // namespace ferrolune

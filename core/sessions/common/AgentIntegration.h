#pragma once

#include "core/model/AgentProvider.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace ferrolune {

// Where each agent keeps its data on this machine and what Ferrolune can connect to. Pure.
class AgentIntegration
{
public:
    AgentIntegration() = delete;

    using Environment = QHash<QString, QString>;

    // The candidate data-root directories in the order readers try them; an agent's own
    // override variable, when set, decides alone. Never checks the disk.
    static QStringList dataRoots(const AgentProvider& provider, const QString& home,
                                 const Environment& environment);
    // The database the agent's database variable names, nothing when it is unset or the agent
    // has none; throws LocalDirectoryError(unsupportedDatabaseLocation) for an unusable value.
    static std::optional<QString> databaseOverride(const AgentProvider& provider, const QString& home,
                                                   const Environment& environment);
    // The database named by OPENCODE_DB (see databaseOverride).
    static std::optional<QString> openCodeDatabaseOverride(const QString& home,
                                                           const Environment& environment);

    // The agents read by a session-directory reader, in the order callers iterate them: their
    // descriptors' directoryOrder.
    static const QList<AgentProvider>& directoryProviders();
    static bool supportsConnection(const AgentProvider& provider);
    // Whether this build reads the agent's account usage: it has that quota and its service is
    // configured (AccountUsageEndpoints::reads), as the usage reader asks.
    static bool readsAccountUsage(const AgentProvider& provider);
    // The one-line capability text of the agent's connection card, in the interface language;
    // it promises account usage only where this build reads it.
    static QString capabilities(const AgentProvider& provider);
    // The explanation line of the agent's connection card, in the interface language, on the
    // same rule.
    static QString explanation(const AgentProvider& provider);

private:
    static std::optional<QString> absoluteRoot(const QString& value);
};

} // namespace ferrolune

#pragma once

#include "core/installations/AgentInstallation.h"
#include "core/sessions/common/AgentIntegration.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace ferrolune {

// Finds, for every catalog agent, its desktop application, its command, its data directory and
// its installed version, starting no program and writing nothing. Reads the disk afresh on
// every scan; safe to run on any thread, several at once.
class AgentInstallationScanner final
{
public:
    // Absent lists select the defaults: `<dir>/applications` of each XDG data directory, and
    // the standard command directories of `home`, fixed now.
    AgentInstallationScanner(QString home, const std::optional<QStringList>& applicationDirectories,
                             const std::optional<QStringList>& commandDirectories,
                             AgentIntegration::Environment environment);

    // One entry per catalog agent, in catalog order.
    QList<AgentInstallation> scan() const;

    const QString& home() const { return m_home; }
    const QStringList& applicationDirectories() const { return m_applicationDirectories; }
    const QStringList& commandDirectories() const { return m_commandDirectories; }

private:
    AgentInstallation scanCodex(const AgentProvider& provider) const;
    bool dataFound(const AgentProvider& provider) const;

    QString m_home;
    QStringList m_applicationDirectories;
    QStringList m_commandDirectories;
    AgentIntegration::Environment m_environment;
};

} // namespace ferrolune

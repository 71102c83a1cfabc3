#include "core/installations/AgentInstallationScanner.h"

#include "core/codex/CodexInstallation.h"
#include "core/installations/AgentVersionMetadata.h"
#include "core/model/AgentCatalog.h"
#include "platform/DesktopApplications.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

QStringList defaultApplicationDirectories()
{
    QStringList directories;
    for (const QString& directory : DesktopApplications::dataDirectories())
        directories.append(directory + u"/applications"_s);
    return directories;
}

// A path that exists as it is written: neither it nor a directory above it is a link.
bool unredirected(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QDir::cleanPath(path);
}

} // namespace

AgentInstallationScanner::AgentInstallationScanner(QString home,
                                                   const std::optional<QStringList>& applicationDirectories,
                                                   const std::optional<QStringList>& commandDirectories,
                                                   AgentIntegration::Environment environment)
    : m_home(std::move(home)),
      m_applicationDirectories(applicationDirectories.value_or(defaultApplicationDirectories())),
      m_commandDirectories(commandDirectories ? *commandDirectories
                                              : AgentVersionMetadata::defaultCommandDirectories(m_home)),
      m_environment(std::move(environment))
{}

QList<AgentInstallation> AgentInstallationScanner::scan() const
{
    QList<AgentInstallation> installations;
    for (const AgentDescriptor& descriptor : AgentCatalog::all()) {
        const AgentProvider& provider = descriptor.provider;
        const AgentVersionSources& sources = descriptor.versionSources;
        if (sources.codexResolver) {
            installations.append(scanCodex(provider));
            continue;
        }
        std::optional<AgentVersionMetadata::ApplicationMetadata> application;
        for (const QString& directory : m_applicationDirectories) {
            for (const QString& id : sources.desktopIds) {
                application =
                    AgentVersionMetadata::applicationMetadata(directory + u'/' + id + u".desktop"_s);
                if (application)
                    break;
            }
            if (application)
                break;
        }
        const AgentVersionObservation observation =
            AgentVersionMetadata::inspect(provider, m_home, m_commandDirectories);

        AgentInstallation installation;
        installation.provider = provider;
        installation.applicationFound = application.has_value();
        installation.commandFound = observation.commandFound;
        installation.dataFound = dataFound(provider);
        if (!sources.commands.isEmpty()) {
            installation.version = observation.version;
            installation.applicationVersion = application ? application->version : std::nullopt;
            installation.versionSource = observation.source;
            installation.versionIssue = observation.issue;
            installation.versionPackage = observation.packageName;
        } else if (application && application->version) {
            installation.version = application->version;
            installation.applicationVersion = application->version;
            installation.versionSource = AgentVersionSource::applicationBundle;
            installation.versionIssue = AgentVersionIssue::none;
        } else {
            installation.versionIssue =
                application ? AgentVersionIssue::metadataUnavailable : AgentVersionIssue::notFound;
        }
        installations.append(installation);
    }
    return installations;
}

AgentInstallation AgentInstallationScanner::scanCodex(const AgentProvider& provider) const
{
    const CodexInstallation codex =
        CodexInstallation::detect(m_home, m_applicationDirectories, m_commandDirectories);
    AgentInstallation installation;
    installation.provider = provider;
    installation.applicationFound = codex.applicationPath.has_value();
    installation.commandFound = codex.executablePath.has_value();
    const QStringList roots = AgentIntegration::dataRoots(provider, m_home, m_environment);
    installation.dataFound = std::any_of(roots.cbegin(), roots.cend(),
                                         [](const QString& root) { return QFileInfo(root).isDir(); });
    installation.version = codex.version;
    installation.applicationVersion = codex.version;
    if (codex.version) {
        installation.versionSource = AgentVersionSource::applicationBundle;
        installation.versionIssue = AgentVersionIssue::none;
    } else {
        installation.versionIssue =
            codex.isInstalled() ? AgentVersionIssue::metadataUnavailable : AgentVersionIssue::notFound;
    }
    return installation;
}

bool AgentInstallationScanner::dataFound(const AgentProvider& provider) const
{
    const QString databaseVariable = AgentCatalog::descriptor(provider).dataRoots.databaseVariable;
    if (!databaseVariable.isEmpty() && m_environment.contains(databaseVariable)) {
        std::optional<QString> database;
        try {
            database = AgentIntegration::databaseOverride(provider, m_home, m_environment);
        } catch (const std::exception&) {
            return false;
        }
        return database && unredirected(*database) && QFileInfo(*database).isFile();
    }
    const QStringList roots = AgentIntegration::dataRoots(provider, m_home, m_environment);
    return std::any_of(roots.cbegin(), roots.cend(),
                       [](const QString& root) { return unredirected(root) && QFileInfo(root).isDir(); });
}

} // namespace ferrolune

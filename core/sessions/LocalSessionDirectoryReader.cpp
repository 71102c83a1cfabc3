#include "core/sessions/LocalSessionDirectoryReader.h"

#include "core/model/ProjectWorkspace.h"
#include "core/sessions/AgentIntegration.h"
#include "core/sessions/LocalDirectoryError.h"
#include "core/sessions/PosixFile.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

QString realHome(const QString& home)
{
    return PosixFile::resolved(home).value_or(ProjectWorkspace::standardizedPath(home));
}

} // namespace

LocalSessionDirectoryReader::LocalSessionDirectoryReader(const QString& home, Environment environment,
                                                         int sessionLimit)
    : m_home(realHome(home)), m_environment(std::move(environment)),
      m_sessionLimit(std::clamp(sessionLimit, 1, 500))
{
    if (const QString given = ProjectWorkspace::standardizedPath(home); given != m_home)
        m_givenHome = given;
}

QString LocalSessionDirectoryReader::underRealHome(const QString& path) const
{
    if (!m_givenHome.isEmpty() && (path == m_givenHome || path.startsWith(m_givenHome + u'/')))
        return m_home + path.mid(m_givenHome.size());
    return path;
}

QStringList LocalSessionDirectoryReader::dataRoots(const AgentProvider& provider) const
{
    QStringList roots = AgentIntegration::dataRoots(provider, m_home, m_environment);
    for (QString& root : roots)
        root = underRealHome(root);
    return roots;
}

std::optional<QString> LocalSessionDirectoryReader::openCodeDatabaseOverride() const
{
    if (const auto database = AgentIntegration::openCodeDatabaseOverride(m_home, m_environment))
        return underRealHome(*database);
    return std::nullopt;
}

QString LocalSessionDirectoryReader::databaseCopyRoot() const
{
    const QString cache = m_environment.value(u"XDG_CACHE_HOME"_s);
    const QString base = cache.startsWith(u'/') ? underRealHome(ProjectWorkspace::standardizedPath(cache))
                                                : m_home + u"/.cache"_s;
    return base + u"/Ferrolune"_s;
}

QStringList LocalSessionDirectoryReader::observationRoots(const AgentProvider& provider) const
{
    QStringList roots = dataRoots(provider);
    if (provider == AgentProvider::openCode) {
        try {
            if (const auto database = openCodeDatabaseOverride())
                roots.append(ProjectWorkspace::standardizedPath(*database + u"/.."_s));
        } catch (const LocalDirectoryError&) {
            // An unusable override is reported by the read itself.
        }
    }
    roots.removeDuplicates();
    return roots;
}

LocalDirectorySnapshot LocalSessionDirectoryReader::read(const AgentProvider& provider, Instant now) const
{
    if (!AgentIntegration::directoryProviders().contains(provider))
        throw LocalDirectoryError(LocalDirectoryError::Case::unsupportedFormat);
    if (provider == AgentProvider::geminiCLI || provider == AgentProvider::openCode ||
        provider == AgentProvider::cursor)
        return readAdditional(provider, now);
    if (provider == AgentProvider::claude || provider == AgentProvider::qwenCode ||
        provider == AgentProvider::codeBuddy || provider == AgentProvider::qoder)
        return jsonlDirectories(provider, now);
    if (provider == AgentProvider::kimiCode)
        return readKimiDirectory(now);
    if (provider == AgentProvider::deepSeekHarness)
        return readDeepSeekHarness(now);
    throw LocalDirectoryError(LocalDirectoryError::Case::unsupportedFormat);
}

} // namespace ferrolune

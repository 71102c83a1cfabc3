#include "core/sessions/common/LocalDirectoryRoots.h"

#include "core/model/ProjectWorkspace.h"
#include "core/sessions/common/AgentIntegration.h"
#include "core/sessions/common/PosixFile.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

QString realHome(const QString& home)
{
    return PosixFile::resolved(home).value_or(ProjectWorkspace::standardizedPath(home));
}

} // namespace

LocalDirectoryRoots::LocalDirectoryRoots(const QString& home, Environment environment)
    : m_home(realHome(home)), m_environment(std::move(environment))
{
    if (const QString given = ProjectWorkspace::standardizedPath(home); given != m_home)
        m_givenHome = given;
}

QString LocalDirectoryRoots::underRealHome(const QString& path) const
{
    if (!m_givenHome.isEmpty() && (path == m_givenHome || path.startsWith(m_givenHome + u'/')))
        return m_home + path.mid(m_givenHome.size());
    return path;
}

QStringList LocalDirectoryRoots::dataRoots(const AgentProvider& provider) const
{
    QStringList roots = AgentIntegration::dataRoots(provider, m_home, m_environment);
    for (QString& root : roots)
        root = underRealHome(root);
    return roots;
}

std::optional<QString> LocalDirectoryRoots::openCodeDatabaseOverride() const
{
    if (const auto database = AgentIntegration::openCodeDatabaseOverride(m_home, m_environment))
        return underRealHome(*database);
    return std::nullopt;
}

QString LocalDirectoryRoots::databaseCopyRoot() const
{
    const QString cache = m_environment.value(u"XDG_CACHE_HOME"_s);
    const QString base = cache.startsWith(u'/') ? underRealHome(ProjectWorkspace::standardizedPath(cache))
                                                : m_home + u"/.cache"_s;
    return base + u"/Ferrolune"_s;
}

} // namespace ferrolune

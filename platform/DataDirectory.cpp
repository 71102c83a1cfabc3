#include "platform/DataDirectory.h"

#include "platform/BuildInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QtGlobal>

namespace ferrolune {

using namespace Qt::StringLiterals;

QString DataDirectory::configuredPath()
{
    if (const auto configured = BuildInfo::dataDirectoryOverride())
        return *configured;
    // XDG says a relative value is invalid and must be ignored.
    const auto xdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdgDataHome.isEmpty() && QDir::isAbsolutePath(xdgDataHome))
        return QDir::cleanPath(xdgDataHome + u"/Ferrolune"_s);
    return QDir::cleanPath(QDir::homePath() + u"/.local/share/Ferrolune"_s);
}

QString DataDirectory::resolveExistingPrefix(const QString& path)
{
    QString existing =
        QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    QStringList missing;
    while (!QFileInfo::exists(existing) && existing != u"/"_s) {
        const auto slash = existing.lastIndexOf(u'/');
        missing.prepend(existing.mid(slash + 1));
        existing = slash <= 0 ? u"/"_s : existing.left(slash);
    }
    QString resolved = QFileInfo(existing).canonicalFilePath();
    if (resolved.isEmpty())
        resolved = existing;
    for (const auto& component : std::as_const(missing))
        resolved = resolved == u"/"_s ? resolved + component : resolved + u'/' + component;
    return resolved;
}

QString DataDirectory::path()
{
    static const QString resolved = resolveExistingPrefix(configuredPath());
    return resolved;
}

} // namespace ferrolune

#include "platform/PhysicalAlias.h"

#include <QFile>
#include <array>
#include <climits>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ferrolune {

QString PhysicalAlias::physicalAlias(const QString& path, const QStringList& aliases)
{
    QString result = path;
    for (const QString& alias : aliases) {
        if (result != alias && !result.startsWith(alias + u'/'))
            continue;
        std::array<char, PATH_MAX> target{};
        const ssize_t length = ::readlink(QFile::encodeName(alias).constData(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
            continue;
        if (QFile::decodeName(QByteArray(target.data(), length)) == u"private"_s + alias)
            result = u"/private"_s + result;
    }
    return result;
}

QString PhysicalAlias::throughRootLink(const QString& path)
{
    if (!path.startsWith(u'/'))
        return path;
    const qsizetype slash = path.indexOf(u'/', 1);
    const QString first = path.left(slash < 0 ? path.size() : slash);
    if (first.size() < 2)
        return path;
    std::array<char, PATH_MAX> target{};
    const ssize_t length = ::readlink(QFile::encodeName(first).constData(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
        return path;
    QString replacement = QFile::decodeName(QByteArray(target.data(), length));
    if (!replacement.startsWith(u'/'))
        replacement.prepend(u'/');
    while (replacement.size() > 1 && replacement.endsWith(u'/'))
        replacement.chop(1);
    return replacement + path.mid(first.size());
}

} // namespace ferrolune

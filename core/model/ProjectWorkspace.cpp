#include "core/model/ProjectWorkspace.h"

#include <QCryptographicHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

constexpr qsizetype maximumPathBytes = 4095;

// Control and format characters, and halves of surrogate pairs that have lost
// their other half (two such paths would otherwise share one UTF-8 form).
bool hasForbiddenCharacter(QStringView path)
{
    for (qsizetype i = 0; i < path.size(); ++i) {
        char32_t scalar = path[i].unicode();
        if (QChar::isHighSurrogate(scalar) && i + 1 < path.size() && path[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(path[i], path[i + 1]);
            ++i;
        }
        switch (QChar::category(scalar)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
            return true;
        default:
            break;
        }
    }
    return false;
}

QString child(const QString& directory, const char16_t* name)
{
    const QString folder = QString::fromUtf16(name);
    return directory == u"/" ? u'/' + folder : directory + u'/' + folder;
}

bool isAtOrBelow(const QString& path, const QString& root)
{
    return path == root || (path.startsWith(root) && path.size() > root.size() && path[root.size()] == u'/');
}

// (display name, key source) of a path; a Codex worktree is keyed by its project folder's name.
std::pair<QString, QString> nameAndKeySource(const QString& path)
{
    const QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    const QString lastComponent = components.isEmpty() ? QString() : components.last();
    const auto codex = components.indexOf(u".codex"_s);
    if (codex >= 0 && codex + 3 < components.size() && components[codex + 1] == u"worktrees") {
        const QString& project = components[codex + 3];
        return {project, u"codex-worktree:"_s + project};
    }
    return {lastComponent, path};
}

} // namespace

QString ProjectWorkspace::standardizedPath(QStringView path)
{
    QStringList kept;
    for (const QStringView segment : path.split(u'/', Qt::SkipEmptyParts)) {
        if (segment == u".")
            continue;
        if (segment == u"..") {
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept.append(segment.toString());
    }
    return u'/' + kept.join(u'/');
}

std::optional<ProjectWorkspace::Identity>
ProjectWorkspace::identity(const std::optional<QString>& workingDirectory, const QString& home,
                           const QStringList& userFolders)
{
    if (!workingDirectory || !workingDirectory->startsWith(u'/') ||
        workingDirectory->toUtf8().size() > maximumPathBytes || hasForbiddenCharacter(*workingDirectory))
        return std::nullopt;

    QString path = standardizedPath(*workingDirectory);
    if (const auto worktree = path.indexOf(u"/.claude/worktrees/"); worktree >= 0)
        path.truncate(worktree);
    // A worktree directly under the root folds onto the root itself.
    if (path.isEmpty())
        path = u"/"_s;

    QStringList normalizedFolders;
    for (const QString& folder : userFolders) {
        if (folder.startsWith(u'/'))
            normalizedFolders.append(standardizedPath(folder));
    }
    const QString normalizedHome = home.startsWith(u'/') ? standardizedPath(home) : home;
    if (excluded(path, normalizedHome, normalizedFolders))
        return std::nullopt;

    const auto [displayName, keySource] = nameAndKeySource(path);
    if (displayName.isEmpty())
        return std::nullopt;
    const QByteArray digest = QCryptographicHash::hash(keySource.toUtf8(), QCryptographicHash::Sha256);
    return Identity{u"p-"_s + QString::fromLatin1(digest.toHex().left(24)), path, displayName};
}

bool ProjectWorkspace::excluded(const QString& path, const QString& home, const QStringList& userFolders)
{
    if (path == u"/" || userFolders.contains(path))
        return true;
    static const QStringList systemRoots{
        u"/tmp"_s,
        u"/private/tmp"_s,
        u"/var/folders"_s,
        u"/private/var/folders"_s,
        u"/System"_s,
        u"/Library"_s,
        // Where the same kinds of places lie on Linux.
        u"/var/tmp"_s,
        u"/dev/shm"_s,
        u"/run"_s,
        u"/proc"_s,
        u"/sys"_s,
        u"/usr"_s,
        u"/etc"_s,
    };
    // A home that itself lies in a system place (a temporary one under /tmp) still holds
    // projects: only its own folders below are excluded then.
    const bool absoluteHome = home.startsWith(u'/');
    const bool belowHome = absoluteHome && home != u"/" && path != home && isAtOrBelow(path, home);
    for (const QString& root : systemRoots) {
        if (!belowHome && isAtOrBelow(path, root))
            return true;
    }
    // Without an absolute home there is no home to exclude around.
    if (!absoluteHome)
        return false;
    if (path == home)
        return true;
    for (const char16_t* folder : {u"Desktop", u"Downloads", u"Documents"}) {
        if (path == child(home, folder))
            return true;
    }
    for (const char16_t* root : {u"Library", u".Trash", u".cache", u".local/share/Trash"}) {
        if (isAtOrBelow(path, child(home, root)))
            return true;
    }
    return false;
}

QStringList ProjectWorkspace::xdgUserFolders(QStringView userDirsText, const QString& home)
{
    // XDG_DESKTOP_DIR="$HOME/Schreibtisch": the value is either below "$HOME" or absolute.
    static const QRegularExpression line(
        uR"re(^\s*XDG_(?:DESKTOP|DOWNLOAD|DOCUMENTS)_DIR\s*=\s*"((?:[^"\\]|\\.)*)"\s*$)re"_s,
        QRegularExpression::MultilineOption);
    static const QRegularExpression escape(uR"(\\(.))"_s);
    QStringList folders;
    auto matches = line.globalMatch(userDirsText);
    while (matches.hasNext()) {
        QString value = matches.next().captured(1);
        value.replace(escape, u"\\1"_s);
        if (value == u"$HOME" || value.startsWith(u"$HOME/")) {
            if (!home.startsWith(u'/'))
                continue;
            value = home + value.mid(5);
        }
        if (value.startsWith(u'/'))
            folders.append(standardizedPath(value));
    }
    return folders;
}

} // namespace ferrolune

#include "platform/DesktopApplications.h"

#include "platform/ProcessTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

// The entry keys of a readable desktop file of at most 1 MiB.
std::optional<QHash<QString, QString>> desktopEntryKeys(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024)
        return std::nullopt;
    return DesktopApplications::entryKeys(file.readAll());
}

} // namespace

std::optional<QHash<QString, QString>> DesktopApplications::entryKeys(const QByteArray& contents)
{
    QHash<QString, QString> keys;
    bool inEntry = false;
    bool sawEntry = false;
    for (const QByteArray& rawLine : contents.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(u'[')) {
            inEntry = line == u"[Desktop Entry]"_s;
            sawEntry = sawEntry || inEntry;
        } else if (inEntry && !line.startsWith(u'#')) {
            const auto equals = line.indexOf(u'=');
            if (equals > 0)
                keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
        }
    }
    if (!sawEntry)
        return std::nullopt;
    return keys;
}

QString DesktopApplications::execProgram(const QHash<QString, QString>& keys)
{
    const QString exec = keys.value(u"Exec"_s);
    if (exec.startsWith(u'"')) {
        const auto close = exec.indexOf(u'"', 1);
        return close > 0 ? exec.mid(1, close - 1) : QString();
    }
    return exec.section(u' ', 0, 0, QString::SectionSkipEmpty);
}

QStringList DesktopApplications::dataDirectories()
{
    // XDG ignores relative values.
    const auto absolute = [](const QString& path) { return !path.isEmpty() && QDir::isAbsolutePath(path); };
    QStringList result;
    const QString home = qEnvironmentVariable("XDG_DATA_HOME");
    result.append(absolute(home) ? home : QDir::homePath() + u"/.local/share"_s);
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = u"/usr/local/share:/usr/share"_s;
    for (const QString& dir : dirs.split(u':', Qt::SkipEmptyParts)) {
        if (absolute(dir))
            result.append(dir);
    }
    return result;
}

std::optional<QString> DesktopApplications::entry(const QString& id)
{
    if (id.isEmpty() || id.contains(u'/'))
        return std::nullopt;
    for (const QString& dir : dataDirectories()) {
        const QString path = QDir::cleanPath(dir + u"/applications/"_s + id + u".desktop"_s);
        // The first entry of an id decides, even when it hides the application.
        if (!QFileInfo::exists(path))
            continue;
        const auto keys = desktopEntryKeys(path);
        if (!keys || keys->value(u"Type"_s) != u"Application"_s || keys->value(u"Hidden"_s) == u"true"_s)
            return std::nullopt;
        return path;
    }
    return std::nullopt;
}

std::optional<QString> DesktopApplications::program(const QString& entryPath)
{
    const auto keys = desktopEntryKeys(entryPath);
    if (!keys)
        return std::nullopt;
    const QString name = execProgram(*keys);
    if (name.isEmpty())
        return std::nullopt;
    const QString found = QDir::isAbsolutePath(name) ? name : QStandardPaths::findExecutable(name);
    const QString real = found.isEmpty() ? QString() : QFileInfo(found).canonicalFilePath();
    if (real.isEmpty())
        return std::nullopt;
    return real;
}

std::optional<double> DesktopApplications::launchedAt(const QString& entryPath)
{
    const auto executable = program(entryPath);
    const auto boot = ProcessTable::bootTime();
    if (!executable || !boot)
        return std::nullopt;
    std::optional<double> earliest;
    for (const pid_t pid : ProcessTable::processIDs()) {
        if (ProcessTable::owner(pid) != ::getuid() || ProcessTable::executable(pid) != *executable)
            continue;
        if (const auto stat = ProcessTable::stat(pid)) {
            const double launched = *boot + stat->startedAfterBoot();
            if (!earliest || launched < *earliest)
                earliest = launched;
        }
    }
    return earliest;
}

} // namespace ferrolune

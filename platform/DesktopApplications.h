#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace ferrolune {

// Installed applications as their XDG desktop entries name them, and whether they run.
class DesktopApplications final
{
public:
    DesktopApplications() = delete;

    // The path of `<id>.desktop` in the first XDG data directory that holds an application
    // entry of that id ($XDG_DATA_HOME, then $XDG_DATA_DIRS); nothing when none does.
    static std::optional<QString> entry(const QString& id);
    // The data directories searched, in order.
    static QStringList dataDirectories();
    // Unix seconds at which the earliest running process of this user whose executable is
    // the entry's program was started; nothing when none runs or the entry names none.
    static std::optional<double> launchedAt(const QString& entryPath);
    // The keys of the "[Desktop Entry]" group; nothing when the text has no such group.
    static std::optional<QHash<QString, QString>> entryKeys(const QByteArray& contents);
    // The program of the Exec key as written (unquoted), before any search of PATH.
    static QString execProgram(const QHash<QString, QString>& keys);
    // The resolved executable of the entry's Exec key.
    static std::optional<QString> program(const QString& entryPath);
};

} // namespace ferrolune

#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace ferrolune {

// Turns a session's working directory into a stable project identity. Pure: the
// home directory and the user's folders are passed in, the file system is never read.
class ProjectWorkspace
{
public:
    ProjectWorkspace() = delete;

    struct Identity
    {
        QString key;         // "p-" and 24 lowercase hexadecimal digits
        QString path;        // normalized, a Claude worktree folded onto its project
        QString displayName; // never empty

        friend bool operator==(const Identity&, const Identity&) = default;
    };

    // The workspace key of a session whose directory is no project.
    static inline const QString notAProjectKey = QStringLiteral("none");

    // Nothing for an absent, relative, overlong or excluded directory, or one holding
    // control or format characters. `userFolders`: absolute paths of the user's
    // desktop, download and documents folders under their localized names (see
    // xdgUserFolders); the English names are excluded without being passed.
    static std::optional<Identity> identity(const std::optional<QString>& workingDirectory,
                                            const QString& home, const QStringList& userFolders = {});

    // True when the normalized `path` is not a project directory: the root, the
    // home and its desktop, download and documents folders, temporary, system,
    // cache and trash locations.
    static bool excluded(const QString& path, const QString& home, const QStringList& userFolders = {});

    // The desktop, download and documents folders named in the text of
    // `~/.config/user-dirs.dirs`, as absolute normalized paths.
    static QStringList xdgUserFolders(QStringView userDirsText, const QString& home);

    // `path` with "." and ".." segments resolved, repeated and trailing slashes
    // removed; symbolic links are not resolved. A ".." at the root stays at the root.
    static QString standardizedPath(QStringView path);
};

} // namespace ferrolune

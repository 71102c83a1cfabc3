#pragma once

#include "hooksupport/FileDescriptor.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/stat.h>

namespace ferrolune {

// The directory checks shared by the durable writer and the data-directory
// lease. A file's directory is opened component by component without
// following symbolic links, starting at an anchor: the data directory, whose
// real path was resolved once at start-up, for paths inside it, otherwise "/".
// Links above the anchor (a home reached through /home -> /var/home) are the
// system's and are followed; the anchor itself and everything below it must be
// real directories.
class PrivateArchivePath final
{
public:
    // The verified directory of a file, open for reading and syncing.
    struct Parent
    {
        FileDescriptor directory;
        // The file's last path component, as bytes for the *at calls.
        QByteArray name;
        QString directoryPath;
    };

    // The data directory when `path` lies at or below it, otherwise "/".
    static QString anchor(const QString& path);

    // Verifies and opens the directory of `filePath`, creating missing
    // directories with mode 0700. Throws ArchiveWriteError (unsafePath,
    // unavailable) or, when a directory cannot be created, std::system_error.
    static Parent parent(const QString& filePath);
    static Parent parent(const QString& filePath, const QString& anchor);

    // The same without creating anything: nothing when a directory is missing.
    static std::optional<Parent> existingParent(const QString& filePath);
    static std::optional<Parent> existingParent(const QString& filePath, const QString& anchor);

    // The status of an open file, which must be a regular file owned by the
    // effective user with exactly one link; otherwise unsafePath.
    static struct stat regular(int descriptor);

private:
    // An empty `anchor` stands for anchor() of the file's directory.
    static std::optional<Parent> open(const QString& filePath, const QString& anchor, bool create);
};

} // namespace ferrolune

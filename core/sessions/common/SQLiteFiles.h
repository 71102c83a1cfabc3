#pragma once

#include "core/sessions/common/LocalDirectoryError.h"

#include <QByteArray>
#include <QString>
#include <sys/stat.h>

namespace ferrolune {

// What the read-only SQLite access and its private copies share: how a path reaches the
// system, how a failure is raised, and when a file is still the one first looked at.
class SQLiteFiles final
{
public:
    SQLiteFiles() = delete;

    [[noreturn]] static void fail(LocalDirectoryError::Case reason);
    // The failure of the system call that just set errno.
    [[noreturn]] static void failWithErrno();

    static QByteArray native(const QString& path);
    // Something is there, a dangling link included.
    static bool exists(const QString& path);

    // The same file, neither resized, written nor changed in its status between the two looks.
    static bool unchanged(const struct stat& before, const struct stat& after);
};

} // namespace ferrolune

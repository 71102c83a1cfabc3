#pragma once

#include "core/sessions/common/LocalDirectoryError.h"

#include <QByteArray>
#include <QString>
#include <sys/stat.h>

namespace ferrolune {

// What the read-only SQLite access and its private copies share: how a failed system call is
// raised, and when a file is still the one first looked at.
class SQLiteFiles final
{
public:
    SQLiteFiles() = delete;

    // The failure of the system call that just set errno.
    [[noreturn]] static void failWithErrno();

    // The same file, neither resized, written nor changed in its status between the two looks.
    static bool unchanged(const struct stat& before, const struct stat& after);
};

} // namespace ferrolune

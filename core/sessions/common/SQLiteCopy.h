#pragma once

#include "hooksupport/FileDescriptor.h"

#include <QString>
#include <optional>

namespace ferrolune {

// A private directory holding a consistent copy of a database (and its write-ahead log),
// removed again when the object goes. While it exists the directory is locked, so a later
// read can tell it from one a crashed process left behind, and sweep only those.
class SQLiteCopy
{
public:
    // Makes the directory under `copyRoot` (created 0700 when missing). Throws std::system_error
    // when the directory cannot be made, LocalDirectoryError(unsafePath) when `copyRoot` is not ours.
    explicit SQLiteCopy(const QString& copyRoot);
    ~SQLiteCopy();
    SQLiteCopy(const SQLiteCopy&) = delete;
    SQLiteCopy& operator=(const SQLiteCopy&) = delete;

    const QString& directory() const { return m_directory; }

    // Clones (or copies) `database` and, when given, its write-ahead log into the directory
    // within two seconds, and checks that neither changed meanwhile. Returns the copy's path.
    QString copy(const QString& database, const std::optional<QString>& wal) const;

    // Removes copy directories under `copyRoot` that no live read holds and that have not
    // changed for a minute.
    static void sweep(const QString& copyRoot);

    static constexpr const char* prefix = "Ferrolune-SQLite-";

private:
    QString m_directory;
    // Open while the copy lives, holding its lock.
    FileDescriptor m_lock;
};

} // namespace ferrolune

#pragma once

#include "hooksupport/FileDescriptor.h"

#include <QString>

namespace ferrolune {

// Proof that this process alone uses a data directory: an exclusive advisory
// lock on its ".ferrolune-instance.lock", held until the object goes or the
// process ends (even by a crash).
class AppDataLease final
{
public:
    static constexpr const char* lockFileName = ".ferrolune-instance.lock";

    // Takes the lease on `directory`, creating it (0700) and the empty lock file
    // (0600) when missing. Throws ArchiveWriteError (busy when another process
    // holds it, unsafePath, unavailable) or std::system_error when the
    // directory cannot be created.
    explicit AppDataLease(const QString& directory);

    // The data directory as it was given.
    const QString& directory() const { return m_directory; }

private:
    FileDescriptor m_descriptor;
    QString m_directory;
};

} // namespace ferrolune

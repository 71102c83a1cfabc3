#include "core/storage/AppDataLease.h"

#include "core/storage/ArchiveWriteError.h"
#include "core/storage/PrivateArchivePath.h"

#include <fcntl.h>
#include <sys/file.h>

namespace ferrolune {

AppDataLease::AppDataLease(const QString& directory) : m_directory(directory)
{
    const auto parent = PrivateArchivePath::parent(directory + u'/' + QLatin1StringView(lockFileName));
    // The lock file is never written: only the lock on it matters, so a file
    // left by an earlier run is reused as it is.
    FileDescriptor file(::openat(parent.directory.get(), parent.name.constData(),
                                 O_RDWR | O_NONBLOCK | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid())
        throw ArchiveWriteError(ArchiveWriteError::Case::unsafePath);
    PrivateArchivePath::regular(file.get());
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        throw ArchiveWriteError(ArchiveWriteError::Case::busy);
    m_descriptor = std::move(file);
}

} // namespace ferrolune

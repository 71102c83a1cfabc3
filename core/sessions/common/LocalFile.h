#pragma once

#include "core/sessions/common/FileIdentity.h"
#include "hooksupport/FileDescriptor.h"
#include "hooksupport/TestSeam.h"

#include <QByteArray>
#include <QString>
#include <sys/stat.h>

namespace ferrolune {

// A regular file of another program, open read-only and never through a link. Its identity
// and its bytes come from the same descriptor, so what a memo keys on is what was read.
class LocalFile
{
public:
    // The entry `name` of the open directory `directory`. Throws LocalDirectoryError:
    // unsafePath for a link or anything but a regular file, otherwise the case of the failure.
    static LocalFile openAt(int directory, const QByteArray& name);
    // The same by path, after the path was validated.
    static LocalFile open(const QString& path);

    // Told the name or path of every file about to be opened, so tests can count opens.
    static TestSeam<void(const QByteArray&)> opening;

    const struct stat& status() const { return m_status; }
    FileIdentity identity() const { return FileIdentity::of(m_status); }

    // At most `limit` bytes; a larger file is refused, or sampled as whole lines from both ends.
    // A failed read throws std::system_error with the platform's error.
    QByteArray read(qint64 limit, bool sampleEnds) const;
    // Up to `size` bytes at `offset`, fewer only at the end; throws as read() does.
    QByteArray readAt(qint64 offset, qint64 size) const;

private:
    LocalFile(FileDescriptor descriptor, const struct stat& status);

    FileDescriptor m_descriptor;
    struct stat m_status;
};

} // namespace ferrolune

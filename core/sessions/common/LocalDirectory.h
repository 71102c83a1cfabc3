#pragma once

#include "core/sessions/common/LocalFile.h"
#include "hooksupport/DirectoryStream.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace ferrolune {

// A directory of another program, open without following a link, whose entries are opened
// through its descriptor by their raw names: what was listed is what is opened, whatever
// bytes the name holds.
class LocalDirectory
{
public:
    struct Entry
    {
        // The name as the file system holds it.
        QByteArray name;
        // The directory's path and the name, losslessly as text.
        QString path;
    };

    // Validates `path` as a directory and opens it. Throws LocalDirectoryError.
    static LocalDirectory open(const QString& path);

    const QString& path() const { return m_path; }
    int descriptor() const { return m_stream.descriptor(); }

    // At most `limit` visible entries, sorted by name; sets `limited` (never clears it) when
    // there were more. Lists once: a directory is listed by one call.
    QList<Entry> list(int limit, bool& limited);

    // Something is there under `name`, a dangling link included.
    bool holds(const QByteArray& name) const;
    // `name` is a directory, not a link to one.
    bool holdsDirectory(const QByteArray& name) const;
    // The subdirectory `name`; nothing when nothing is there; unsafePath for a link or another
    // kind of entry.
    std::optional<LocalDirectory> child(const QByteArray& name) const;
    // The identity of the regular file `name`, taken without opening it; nothing for anything
    // else. Only to find what a memo holds: what is read comes from openFile().
    std::optional<FileIdentity> regularFileIdentity(const QByteArray& name) const;
    LocalFile openFile(const QByteArray& name) const { return LocalFile::openAt(descriptor(), name); }

private:
    LocalDirectory(DirectoryStream stream, QString path);

    DirectoryStream m_stream;
    QString m_path;
};

} // namespace ferrolune

#include "core/sessions/common/LocalDirectory.h"

#include "core/sessions/common/LocalDirectoryError.h"
#include "core/sessions/common/LocalDirectoryFiles.h"
#include "core/sessions/common/NativePath.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace ferrolune {

namespace {

using Case = LocalDirectoryError::Case;

constexpr int directoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

Case openFailure(int number)
{
    return number == ELOOP || number == ENOTDIR ? Case::unsafePath
                                                : LocalDirectoryError::classifyErrno(number);
}

QString joined(const QString& directory, const QByteArray& name)
{
    return (directory.endsWith(u'/') ? directory : directory + u'/') + pathFromNative(name);
}

} // namespace

LocalDirectory::LocalDirectory(DirectoryStream stream, QString path)
    : m_stream(std::move(stream)), m_path(std::move(path))
{}

LocalDirectory LocalDirectory::open(const QString& path)
{
    LocalDirectoryFiles::validate(path, true);
    DirectoryStream stream(FileDescriptor(::open(nativePath(path).constData(), directoryFlags)));
    if (!stream.valid())
        LocalDirectoryFiles::fail(openFailure(errno));
    return LocalDirectory(std::move(stream), path);
}

QList<LocalDirectory::Entry> LocalDirectory::list(int limit, bool& limited)
{
    struct Named
    {
        QString key;
        Entry entry;
    };
    QList<Named> found;
    while (const auto name = m_stream.next()) {
        // Hidden entries (every name beginning with a dot) are not listed.
        if (name->front() == '.')
            continue;
        if (found.size() >= limit) {
            limited = true;
            break;
        }
        QByteArray bytes(name->data(), static_cast<qsizetype>(name->size()));
        QString path = joined(m_path, bytes);
        found.append({pathFromNative(bytes).normalized(QString::NormalizationForm_C),
                      {std::move(bytes), std::move(path)}});
    }
    if (m_stream.failed())
        LocalDirectoryFiles::fail(LocalDirectoryError::classifyErrno(errno));
    std::stable_sort(found.begin(), found.end(),
                     [](const Named& left, const Named& right) { return left.key < right.key; });
    QList<Entry> entries;
    entries.reserve(found.size());
    for (Named& named : found)
        entries.append(std::move(named.entry));
    return entries;
}

bool LocalDirectory::holds(const QByteArray& name) const
{
    struct stat status
    {};
    return ::fstatat(descriptor(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

bool LocalDirectory::holdsDirectory(const QByteArray& name) const
{
    struct stat status
    {};
    return ::fstatat(descriptor(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(status.st_mode);
}

std::optional<FileIdentity> LocalDirectory::regularFileIdentity(const QByteArray& name) const
{
    struct stat status
    {};
    if (::fstatat(descriptor(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileIdentity::of(status);
}

std::optional<LocalDirectory> LocalDirectory::child(const QByteArray& name) const
{
    struct stat status
    {};
    if (::fstatat(descriptor(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    if (!S_ISDIR(status.st_mode))
        LocalDirectoryFiles::fail(Case::unsafePath);
    DirectoryStream stream(FileDescriptor(::openat(descriptor(), name.constData(), directoryFlags)));
    if (!stream.valid())
        LocalDirectoryFiles::fail(openFailure(errno));
    return LocalDirectory(std::move(stream), joined(m_path, name));
}

} // namespace ferrolune

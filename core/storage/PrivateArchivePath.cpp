/*
 * Walks from an anchor directory down to the parent of a file, opening each component relative to
 * the descriptor of the one before, so a directory swapped during the walk cannot redirect it. The
 * public lookups all end in open(), which checks the text of the path, opens the anchor and then
 * descends; they differ in the anchor and in whether missing directories are made. regular()
 * stands apart and judges a file the caller has already opened.
 */
#include "core/storage/PrivateArchivePath.h"

#include "core/storage/ArchiveWriteError.h"
#include "platform/DataDirectory.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

constexpr mode_t directoryMode = 0700;

[[noreturn]] void refuse(ArchiveWriteError::Case kind)
{
    throw ArchiveWriteError(kind);
}

bool within(const QString& path, const QString& directory)
{
    // Adding a slash to "/" would give "//", which no cleaned path starts with.
    if (directory == u"/"_s)
        return path.startsWith(u'/');
    // The added slash keeps siblings apart: /data/app contains /data/app/x but not
    // /data/application.
    return path == directory || path.startsWith(directory + u'/');
}

// Creates the anchor and its missing ancestors, following the system's links
// above it as any path lookup does.
void createAnchor(const QString& anchor)
{
    QString prefix;
    const auto components = anchor.split(u'/', Qt::SkipEmptyParts);
    for (const auto& component : components) {
        prefix += u'/' + component;
        // Goes from the top down: /a/b makes /a, then /a/b. The anchor "/" has no components, so
        // nothing is made for it.
        if (::mkdir(QFile::encodeName(prefix).constData(), directoryMode) != 0 && errno != EEXIST)
            throw std::system_error(errno, std::generic_category(), "cannot create directory");
    }
}

// Opens one directory below `parent` without following a link, creating it
// when asked. An invalid descriptor means it does not exist.
FileDescriptor openComponent(int parent, const QByteArray& name, int access, bool create)
{
    const int flags = access | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int descriptor = ::openat(parent, name.constData(), flags);
    if (descriptor < 0 && errno == ENOENT && create) {
        // EEXIST means someone else made the entry since the first openat; the second one uses the
        // same flags, so a link put there is still refused.
        if (::mkdirat(parent, name.constData(), directoryMode) != 0 && errno != EEXIST)
            throw std::system_error(errno, std::generic_category(), "cannot create directory");
        descriptor = ::openat(parent, name.constData(), flags);
    }
    if (descriptor >= 0)
        return FileDescriptor(descriptor);
    if (errno == ENOENT)
        return {};
    // A link may be reported as ELOOP or ENOTDIR, a plain file as ENOTDIR; both make the path
    // unsafe, while a denied permission, for example, is only unavailable.
    refuse(errno == ELOOP || errno == ENOTDIR ? ArchiveWriteError::Case::unsafePath
                                              : ArchiveWriteError::Case::unavailable);
}

} // namespace

QString PrivateArchivePath::anchor(const QString& path)
{
    const auto dataDirectory = DataDirectory::path();
    return within(path, dataDirectory) ? dataDirectory : u"/"_s;
}

PrivateArchivePath::Parent PrivateArchivePath::parent(const QString& filePath)
{
    return *open(filePath, QString(), true);
}

PrivateArchivePath::Parent PrivateArchivePath::parent(const QString& filePath, const QString& anchor)
{
    return *open(filePath, anchor, true);
}

std::optional<PrivateArchivePath::Parent> PrivateArchivePath::existingParent(const QString& filePath)
{
    return open(filePath, QString(), false);
}

std::optional<PrivateArchivePath::Parent> PrivateArchivePath::existingParent(const QString& filePath,
                                                                             const QString& anchor)
{
    return open(filePath, anchor, false);
}

std::optional<PrivateArchivePath::Parent> PrivateArchivePath::open(const QString& filePath,
                                                                   const QString& anchor, bool create)
{
    // A NUL would silently cut the path short in the system calls.
    if (!QDir::isAbsolutePath(filePath) || filePath.contains(QChar(0)) ||
        (!anchor.isEmpty() && !QDir::isAbsolutePath(anchor)))
        refuse(ArchiveWriteError::Case::unsafePath);
    const auto path = QDir::cleanPath(filePath);
    // For /data/a/b.json the last slash is at 7, which gives the directory /data/a and the name
    // b.json. For /b.json it is at 0, where left(0) would give an empty directory instead of "/".
    const auto slash = path.lastIndexOf(u'/');
    const auto name = path.mid(slash + 1);
    if (name.isEmpty() || name == u"."_s || name == u".."_s)
        refuse(ArchiveWriteError::Case::unsafePath);
    const auto directoryPath = slash == 0 ? u"/"_s : path.left(slash);
    const auto root = anchor.isEmpty() ? PrivateArchivePath::anchor(directoryPath) : QDir::cleanPath(anchor);
    if (!within(directoryPath, root))
        refuse(ArchiveWriteError::Case::unsafePath);

    // With root /data and directory /data/a/b the rest is /a/b and yields a and b; skipping empty
    // parts makes the root "/", whose slash is already cut off, work the same way.
    const auto below = QStringView(directoryPath).mid(root.size()).split(u'/', Qt::SkipEmptyParts);
    if (create)
        createAnchor(root);
    // Directories on the way are only passed through (O_PATH), so one that may
    // be searched but not listed, such as a home of mode 0711, does not stop us.
    const int rootAccess = below.isEmpty() ? O_RDONLY : O_PATH;
    FileDescriptor current(
        ::open(QFile::encodeName(root).constData(), rootAccess | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!current.valid()) {
        // A missing anchor is an ordinary answer only when nothing may be created.
        if (errno == ENOENT && !create)
            return std::nullopt;
        refuse(errno == ELOOP || errno == ENOTDIR ? ArchiveWriteError::Case::unsafePath
                                                  : ArchiveWriteError::Case::unavailable);
    }
    for (qsizetype index = 0; index < below.size(); ++index) {
        // The last directory needs O_RDONLY because an O_PATH descriptor cannot be synced: of a
        // and b, a is opened with O_PATH and b with O_RDONLY.
        const int access = index + 1 == below.size() ? O_RDONLY : O_PATH;
        current = openComponent(current.get(), QFile::encodeName(below.at(index).toString()), access, create);
        if (!current.valid())
            return std::nullopt;
    }
    return Parent{std::move(current), QFile::encodeName(name), directoryPath};
}

// Asks the descriptor and not the path, so the answer holds for the very file that is open. A link
// count of 2 means the content is also reachable under another name, and 0 that the file was
// already unlinked.
struct stat PrivateArchivePath::regular(int descriptor)
{
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid() ||
        status.st_nlink != 1)
        refuse(ArchiveWriteError::Case::unsafePath);
    return status;
}

} // namespace ferrolune

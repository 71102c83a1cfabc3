#include "core/sessions/common/LocalDirectoryFiles.h"

#include "core/model/ProjectWorkspace.h"
#include "core/sessions/common/LocalDirectory.h"
#include "core/sessions/common/LocalDirectoryError.h"
#include "core/sessions/common/LocalFile.h"
#include "core/sessions/common/NativePath.h"
#include "core/sessions/common/PosixFile.h"
#include "core/sessions/common/SessionText.h"

#include <QCryptographicHash>
#include <cerrno>
#include <cstdint>
#include <sys/stat.h>
#include <system_error>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using Case = LocalDirectoryError::Case;

Instant plausibleModification(double unixSeconds, Instant now)
{
    const Instant modified = instantFromUnix(unixSeconds);
    if (!(unixSeconds > 0) || !(modified <= now + 300))
        LocalDirectoryFiles::fail(Case::invalidSessionMetadata);
    return modified;
}

} // namespace

void LocalDirectoryFiles::fail(Case reason)
{
    throw LocalDirectoryError(reason);
}

void LocalDirectoryFiles::validate(const QString& path, bool directory)
{
    // A path that cannot be resolved is judged by its own attributes below.
    if (PosixFile::passesThroughLink(path))
        fail(Case::unsafePath);
    const QString standardized = ProjectWorkspace::standardizedPath(path);
    struct stat status
    {};
    if (::lstat(nativePath(standardized).constData(), &status) != 0)
        fail(LocalDirectoryError::classifyErrno(errno));
    if (directory ? !S_ISDIR(status.st_mode) : !S_ISREG(status.st_mode))
        fail(Case::unsafePath);
}

QStringList LocalDirectoryFiles::children(const QString& directory, int limit, bool& limited)
{
    QStringList paths;
    for (LocalDirectory::Entry& entry : LocalDirectory::open(directory).list(limit, limited))
        paths.append(std::move(entry.path));
    return paths;
}

QByteArray LocalDirectoryFiles::readFile(const QString& path, qint64 limit, bool sampleEnds)
{
    return LocalFile::open(path).read(limit, sampleEnds);
}

QString LocalDirectoryFiles::identifier(const AgentProvider& provider, const QString& file)
{
    const QByteArray digest = QCryptographicHash::hash(nativePath(ProjectWorkspace::standardizedPath(file)),
                                                       QCryptographicHash::Sha256);
    return u"local-directory:"_s + provider.rawValue() + u':' + QString::fromLatin1(digest.left(16).toHex());
}

std::optional<QString> LocalDirectoryFiles::label(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty() || SessionText::holdsControlOrFormat(trimmed) ||
        SessionText::characterCount(trimmed) > 500)
        return std::nullopt;
    return trimmed;
}

bool LocalDirectoryFiles::isDirectory(const QString& path)
{
    struct stat status
    {};
    return ::lstat(nativePath(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

Instant LocalDirectoryFiles::updatedAt(const QString& file, Instant now)
{
    validate(file, false);
    struct stat status
    {};
    if (::lstat(nativePath(file).constData(), &status) != 0)
        throw std::system_error(errno, std::generic_category());
    return plausibleModification(
        static_cast<double>(status.st_mtim.tv_sec) + static_cast<double>(status.st_mtim.tv_nsec) / 1e9, now);
}

Instant LocalDirectoryFiles::updatedAt(const FileIdentity& file, Instant now)
{
    constexpr std::int64_t perSecond = 1'000'000'000;
    std::int64_t seconds = file.modifiedNanoseconds / perSecond;
    std::int64_t nanoseconds = file.modifiedNanoseconds % perSecond;
    if (nanoseconds < 0) {
        --seconds;
        nanoseconds += perSecond;
    }
    return plausibleModification(static_cast<double>(seconds) + static_cast<double>(nanoseconds) / 1e9, now);
}

} // namespace ferrolune

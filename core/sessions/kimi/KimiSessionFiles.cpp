#include "core/sessions/kimi/KimiSessionFiles.h"

#include "core/sessions/common/LocalDirectoryError.h"
#include "core/sessions/common/NativePath.h"
#include "core/sessions/common/PosixFile.h"
#include "core/sessions/common/SessionText.h"
#include "core/sessions/kimi/KimiBudgetError.h"
#include "hooksupport/FileDescriptor.h"
#include "hooksupport/PosixIO.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrolune {

namespace {

using Case = LocalDirectoryError::Case;

constexpr qint64 budgetCeiling = 8'388'608;

[[noreturn]] void fail(Case reason)
{
    throw LocalDirectoryError(reason);
}

// A missing entry is missing data here; every other errno as the frame maps it.
Case caseOfErrno(int number)
{
    return number == ENOENT || number == ENOTDIR ? Case::missingData : LocalDirectoryError::fromErrno(number);
}

bool isLowerHex(QChar character)
{
    return (character >= u'0' && character <= u'9') || (character >= u'a' && character <= u'f');
}

// Reads from the start until `size` bytes or the end of the file.
QByteArray readUpTo(int descriptor, qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    const ssize_t done = PosixIO::readFully(descriptor, bytes.data(), static_cast<size_t>(size));
    if (done < 0)
        fail(LocalDirectoryError::classifyErrno(errno));
    bytes.truncate(done);
    return bytes;
}

} // namespace

bool KimiSessionFiles::kimiComponent(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u".." || SessionText::characterCount(name) > 160)
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar character) {
        return (character >= u'a' && character <= u'z') || (character >= u'A' && character <= u'Z') ||
               (character >= u'0' && character <= u'9') || character == u'_' || character == u'.' ||
               character == u'-';
    });
}

bool KimiSessionFiles::kimiBucket(const QString& name)
{
    if (!name.startsWith(u"wd_") || name.size() < 17 || name.size() > 56)
        return false;
    const QStringView digits = QStringView(name).right(12);
    return name.at(name.size() - 13) == u'_' && std::all_of(digits.begin(), digits.end(), isLowerHex) &&
           kimiComponent(name);
}

bool KimiSessionFiles::kimiWorkspace(const QString& path)
{
    return path.startsWith(u'/') && SessionText::characterCount(path) <= 4095 &&
           !SessionText::holdsControlOrFormat(path);
}

void KimiSessionFiles::kimiRejectLink(const QString& path)
{
    struct stat status
    {};
    if (::lstat(nativePath(path).constData(), &status) != 0)
        fail(caseOfErrno(errno));
    if (S_ISLNK(status.st_mode) || PosixFile::passesThroughLink(path))
        fail(Case::unsafePath);
}

bool KimiSessionFiles::kimiPathExists(const QString& path)
{
    struct stat status
    {};
    if (::lstat(nativePath(path).constData(), &status) == 0)
        return true;
    if (errno == ENOENT || errno == ENOTDIR)
        return false;
    fail(LocalDirectoryError::fromErrno(errno));
}

QByteArray KimiSessionFiles::kimiMetadataFile(const QString& path, qint64 limit, qint64& bytes)
{
    kimiRejectLink(path);
    const FileDescriptor file(
        ::open(nativePath(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0)
        fail(caseOfErrno(errno));
    struct stat status
    {};
    if (::fstat(file.get(), &status) != 0)
        fail(LocalDirectoryError::fromErrno(errno));
    if (!S_ISREG(status.st_mode))
        fail(Case::unsafePath);
    if (status.st_size < 0 || status.st_size > limit)
        fail(Case::unsupportedFormat);
    if (bytes + status.st_size > budgetCeiling)
        throw KimiBudgetError();
    // One byte more than allowed tells a file that grew after the status check.
    const QByteArray content = readUpTo(file.get(), std::min(budgetCeiling + 1 - bytes, limit + 1));
    if (content.size() > limit)
        fail(Case::unsupportedFormat);
    if (bytes + content.size() > budgetCeiling)
        throw KimiBudgetError();
    bytes += content.size();
    return content;
}

} // namespace ferrolune

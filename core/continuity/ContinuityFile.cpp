#include "core/continuity/ContinuityFile.h"

#include "core/storage/ArchiveWriteError.h"
#include "core/storage/DurableArchiveWriter.h"
#include "hooksupport/FileDescriptor.h"
#include "hooksupport/PosixIO.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>

namespace ferrolune {

namespace {

[[noreturn]] void fail(ContinuityFile::Failure failure)
{
    throw ContinuityFile::Error{failure};
}

} // namespace

std::optional<QByteArray> ContinuityFile::read(const QString& path, qint64 maximumBytes)
{
    // A relative path would name whatever the working directory holds.
    if (!QDir::isAbsolutePath(path))
        fail(Failure::unavailable);
    const QByteArray name = QFile::encodeName(path);
    FileDescriptor file(::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid()) {
        if (errno == ENOENT)
            return std::nullopt;
        fail(errno == ELOOP ? Failure::notRegular : Failure::unavailable);
    }
    struct stat status = {};
    if (::fstat(file.get(), &status) != 0)
        fail(Failure::unavailable);
    if (!S_ISREG(status.st_mode))
        fail(Failure::notRegular);
    if (status.st_size > maximumBytes)
        fail(Failure::tooLarge);
    // One byte past the limit shows a file that grew after fstat.
    QByteArray bytes(static_cast<qsizetype>(maximumBytes) + 1, Qt::Uninitialized);
    const ssize_t count =
        PosixIO::readFully(file.get(), bytes.data(), static_cast<std::size_t>(bytes.size()));
    if (count < 0)
        fail(Failure::unavailable);
    if (count > maximumBytes)
        fail(Failure::tooLarge);
    bytes.truncate(count);
    return bytes;
}

void ContinuityFile::write(const QByteArray& bytes, const QString& path,
                           const std::optional<QByteArray>& expected)
{
    try {
        DurableArchiveWriter::write(bytes, path, DurableArchiveWriter::Expectation::bytes(expected));
    } catch (const ArchiveWriteError& error) {
        fail(error.reason() == ArchiveWriteError::Case::changed ? Failure::changed : Failure::unavailable);
    } catch (const std::system_error&) {
        fail(Failure::unavailable);
    }
}

} // namespace ferrolune

#include "core/sessions/common/SQLiteFiles.h"

#include "core/sessions/common/PosixFile.h"

#include <cerrno>

namespace ferrolune {

void SQLiteFiles::fail(LocalDirectoryError::Case reason)
{
    throw LocalDirectoryError(reason);
}

void SQLiteFiles::failWithErrno()
{
    fail(LocalDirectoryError::fromErrno(errno));
}

QByteArray SQLiteFiles::native(const QString& path)
{
    return PosixFile::native(path);
}

bool SQLiteFiles::exists(const QString& path)
{
    return PosixFile::exists(path);
}

bool SQLiteFiles::unchanged(const struct stat& before, const struct stat& after)
{
    return before.st_dev == after.st_dev && before.st_ino == after.st_ino &&
           before.st_size == after.st_size && before.st_mtim.tv_sec == after.st_mtim.tv_sec &&
           before.st_mtim.tv_nsec == after.st_mtim.tv_nsec && before.st_ctim.tv_sec == after.st_ctim.tv_sec &&
           before.st_ctim.tv_nsec == after.st_ctim.tv_nsec;
}

} // namespace ferrolune

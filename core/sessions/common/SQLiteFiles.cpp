#include "core/sessions/common/SQLiteFiles.h"

#include "core/sessions/common/FileIdentity.h"
#include "core/sessions/common/LocalDirectoryFiles.h"
#include "core/sessions/common/NativePath.h"
#include "core/sessions/common/PosixFile.h"

#include <cerrno>

namespace ferrolune {

void SQLiteFiles::fail(LocalDirectoryError::Case reason)
{
    LocalDirectoryFiles::fail(reason);
}

void SQLiteFiles::failWithErrno()
{
    fail(LocalDirectoryError::fromErrno(errno));
}

QByteArray SQLiteFiles::native(const QString& path)
{
    return nativePath(path);
}

bool SQLiteFiles::exists(const QString& path)
{
    return PosixFile::exists(path);
}

bool SQLiteFiles::unchanged(const struct stat& before, const struct stat& after)
{
    return FileIdentity::of(before) == FileIdentity::of(after);
}

} // namespace ferrolune

/*
 * Turns errno into a LocalDirectoryError and compares two file statuses through FileIdentity.
 */
#include "core/sessions/common/SQLiteFiles.h"

#include "core/sessions/common/FileIdentity.h"
#include "core/sessions/common/LocalDirectoryFiles.h"

#include <cerrno>

namespace ferrolune {

void SQLiteFiles::failWithErrno()
{
    // errno must still be that of the failed call.
    LocalDirectoryFiles::fail(LocalDirectoryError::fromErrno(errno));
}

bool SQLiteFiles::unchanged(const struct stat& before, const struct stat& after)
{
    return FileIdentity::of(before) == FileIdentity::of(after);
}

} // namespace ferrolune

#include "core/storage/ArchiveWriteSeam.h"

#include <cerrno>

namespace ferrolune {

constinit ArchiveWriteSeam::Seam ArchiveWriteSeam::handler;

bool ArchiveWriteSeam::fails(Step step)
{
    const auto function = handler.get();
    if (function == nullptr || !function(step))
        return false;
    errno = EIO;
    return true;
}

} // namespace ferrolune

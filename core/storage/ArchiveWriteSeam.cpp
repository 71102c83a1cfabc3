#include "core/storage/ArchiveWriteSeam.h"

#include <cerrno>

namespace ferrolune {

namespace {
ArchiveWriteSeam::Handler& installed()
{
    static ArchiveWriteSeam::Handler handler;
    return handler;
}
} // namespace

ArchiveWriteSeam::ArchiveWriteSeam(Handler handler)
{
    installed() = std::move(handler);
}

ArchiveWriteSeam::~ArchiveWriteSeam()
{
    installed() = nullptr;
}

bool ArchiveWriteSeam::fails(Step step)
{
    const auto& handler = installed();
    if (!handler || !handler(step))
        return false;
    errno = EIO;
    return true;
}

} // namespace ferrolune

#include "core/storage/ArchiveWriteError.h"

namespace ferrolune {

const char* ArchiveWriteError::what() const noexcept
{
    switch (m_reason) {
    case Case::unsafePath:
        return "unsafePath";
    case Case::unavailable:
        return "unavailable";
    case Case::changed:
        return "changed";
    case Case::busy:
        return "busy";
    }
    return "ArchiveWriteError";
}

} // namespace ferrolune

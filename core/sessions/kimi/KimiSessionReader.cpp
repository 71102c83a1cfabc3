#include "core/sessions/kimi/KimiSessionReader.h"

#include "core/sessions/kimi/KimiDirectoryWalk.h"

namespace ferrolune {

LocalDirectorySnapshot KimiSessionReader::read(const AgentProvider& provider, Instant now) const
{
    return KimiDirectoryWalk(sessionLimit(), now).read(directoryRoots().dataRoots(provider));
}

} // namespace ferrolune

#pragma once

#include "core/model/AgentProvider.h"
#include "core/sessions/common/LocalDirectorySnapshot.h"
#include "hooksupport/Instant.h"

#include <QStringList>

namespace ferrolune {

// Where the directory connections read an agent's sessions; the session directory reader in
// the application, a scripted source in tests. Called on the read worker's thread only.
class LocalDirectoryReadSource
{
public:
    LocalDirectoryReadSource() = default;
    virtual ~LocalDirectoryReadSource() = default;
    LocalDirectoryReadSource(const LocalDirectoryReadSource&) = delete;
    LocalDirectoryReadSource& operator=(const LocalDirectoryReadSource&) = delete;

    // The directories whose changes call for a new read of `provider`.
    virtual QStringList observationRoots(const AgentProvider& provider) const = 0;
    // Throws what the reader throws when the agent's session store cannot be read.
    virtual LocalDirectorySnapshot read(const AgentProvider& provider, Instant now) const = 0;
};

} // namespace ferrolune

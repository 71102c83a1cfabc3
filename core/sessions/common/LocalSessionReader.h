#pragma once

#include "core/model/AgentProvider.h"
#include "core/sessions/common/LocalDirectoryRoots.h"
#include "core/sessions/common/LocalDirectorySnapshot.h"
#include "hooksupport/Instant.h"

#include <utility>

namespace ferrolune {

// The reader of one agent family's session store. The directory reader owns one of each for its
// lifetime and hands every read of the family's providers to it.
class LocalSessionReader
{
public:
    LocalSessionReader(LocalDirectoryRoots roots, int sessionLimit)
        : m_roots(std::move(roots)), m_sessionLimit(sessionLimit)
    {}
    virtual ~LocalSessionReader() = default;
    LocalSessionReader(const LocalSessionReader&) = delete;
    LocalSessionReader& operator=(const LocalSessionReader&) = delete;

    // Throws LocalDirectoryError when the read as a whole fails.
    virtual LocalDirectorySnapshot read(const AgentProvider& provider, Instant now) const = 0;

protected:
    const LocalDirectoryRoots& directoryRoots() const { return m_roots; }
    // The most sessions one read returns, already clamped.
    int sessionLimit() const { return m_sessionLimit; }

private:
    LocalDirectoryRoots m_roots;
    int m_sessionLimit;
};

} // namespace ferrolune

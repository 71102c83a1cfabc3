#pragma once

#include "core/connections/LocalDirectoryReadSource.h"
#include "core/sessions/LocalSessionDirectoryReader.h"

namespace ferrolune {

// The directory connections' reads over the agents' session directory reader.
class SessionDirectoryReadSource final : public LocalDirectoryReadSource
{
public:
    explicit SessionDirectoryReadSource(LocalSessionDirectoryReader reader) : m_reader(std::move(reader)) {}

    QStringList observationRoots(const AgentProvider& provider) const override
    {
        return m_reader.observationRoots(provider);
    }
    LocalDirectorySnapshot read(const AgentProvider& provider, Instant now) const override
    {
        return m_reader.read(provider, now);
    }

private:
    LocalSessionDirectoryReader m_reader;
};

} // namespace ferrolune

#pragma once

#include "core/model/AgentProvider.h"
#include "core/sessions/common/LocalDirectoryRoots.h"
#include "core/sessions/common/LocalDirectorySnapshot.h"
#include "core/sessions/common/LocalSessionReader.h"
#include "hooksupport/Instant.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace ferrolune {

// The read-only reader of the agents' on-disk session stores: hands each read to the reader
// of the agent's family, which walks within bounds and never follows a link.
class LocalSessionDirectoryReader
{
public:
    using Environment = LocalDirectoryRoots::Environment;

    // `home` is resolved to its real path once, so that a linked /home does not make every
    // default root look unsafe; the link rule then applies below it.
    LocalSessionDirectoryReader(const QString& home, Environment environment, int sessionLimit);
    LocalSessionDirectoryReader(LocalSessionDirectoryReader&&) noexcept = default;
    LocalSessionDirectoryReader& operator=(LocalSessionDirectoryReader&&) noexcept = default;
    ~LocalSessionDirectoryReader();

    const QString& home() const { return m_roots.home(); }
    const Environment& environment() const { return m_roots.environment(); }
    int sessionLimit() const { return m_sessionLimit; }

    // The directories whose changes call for a new read of `provider`.
    QStringList observationRoots(const AgentProvider& provider) const;
    LocalDirectorySnapshot read(const AgentProvider& provider, Instant now) const;
    // Where private copies of live databases go: $XDG_CACHE_HOME/Ferrolune, default ~/.cache/Ferrolune.
    QString databaseCopyRoot() const;

private:
    LocalDirectoryRoots m_roots;
    int m_sessionLimit;
    std::vector<std::unique_ptr<LocalSessionReader>> m_readers;
    // Points into m_readers; agents without a session directory are absent.
    QHash<AgentProvider, const LocalSessionReader*> m_readerOf;
};

} // namespace ferrolune

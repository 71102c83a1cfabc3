#pragma once

#include "core/connections/LocalDirectoryReadSource.h"
#include "core/sessions/common/LocalDirectoryError.h"

#include <QHash>
#include <QSet>
#include <condition_variable>
#include <mutex>

namespace ferrolune::test {

// A read source whose answers the test sets: a snapshot, a failure, or a read held until the
// test releases it. Every agent watches the same real directory.
class ScriptedReadSource final : public LocalDirectoryReadSource
{
public:
    explicit ScriptedReadSource(QString root) : m_root(std::move(root)) {}

    QStringList observationRoots(const AgentProvider&) const override { return {m_root}; }

    LocalDirectorySnapshot read(const AgentProvider& provider, Instant) const override
    {
        std::unique_lock lock(m_lock);
        ++m_reads[provider];
        m_changed.notify_all();
        // A release lets every read begun before it go, even when the agent is held again.
        const int ticket = m_releases.value(provider);
        m_changed.wait(lock,
                       [&] { return !m_held.contains(provider) || m_releases.value(provider) > ticket; });
        if (const auto failure = m_failures.constFind(provider); failure != m_failures.constEnd())
            throw LocalDirectoryError(*failure);
        return m_snapshots.value(provider);
    }

    void answer(const AgentProvider& provider, const LocalDirectorySnapshot& snapshot)
    {
        const std::lock_guard lock(m_lock);
        m_snapshots.insert(provider, snapshot);
        m_failures.remove(provider);
    }
    void fail(const AgentProvider& provider, LocalDirectoryError::Case reason)
    {
        const std::lock_guard lock(m_lock);
        m_failures.insert(provider, reason);
    }
    void hold(const AgentProvider& provider)
    {
        const std::lock_guard lock(m_lock);
        m_held.insert(provider);
    }
    void release(const AgentProvider& provider)
    {
        const std::lock_guard lock(m_lock);
        m_held.remove(provider);
        ++m_releases[provider];
        m_changed.notify_all();
    }
    // Blocks until `provider` has been read `count` times in all.
    // Lets the reads begun so far go while the agent stays held, so the next read waits.
    void releaseBegun(const AgentProvider& provider)
    {
        const std::lock_guard lock(m_lock);
        ++m_releases[provider];
        m_changed.notify_all();
    }
    void awaitReads(const AgentProvider& provider, int count) const
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [&] { return m_reads.value(provider) >= count; });
    }
    int reads(const AgentProvider& provider) const
    {
        const std::lock_guard lock(m_lock);
        return m_reads.value(provider);
    }

private:
    QString m_root;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    mutable QHash<AgentProvider, int> m_reads;
    QHash<AgentProvider, LocalDirectorySnapshot> m_snapshots;
    QHash<AgentProvider, LocalDirectoryError::Case> m_failures;
    QSet<AgentProvider> m_held;
    QHash<AgentProvider, int> m_releases;
};

} // namespace ferrolune::test

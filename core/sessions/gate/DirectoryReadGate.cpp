/*
 * Decides whether a periodic read of directory trees is due. `begin` polls the shared watches,
 * compares the roots with their last known state and returns a ticket unless the read can be
 * skipped; the caller passes that ticket to `complete` after a successful read. The clean revision
 * stored there is what lets a later `begin` skip.
 */
#include "core/sessions/gate/DirectoryReadGate.h"

#include "core/sessions/common/NativePath.h"
#include "core/sessions/common/PosixFile.h"

#include <cerrno>
#include <cmath>
#include <sys/stat.h>

namespace ferrolune {

// Anything below 1, and NaN, becomes 1; NaN would make the interval comparison in `begin` false
// each time.
DirectoryReadGate::DirectoryReadGate(QStringList paths, double fallback, std::size_t watchLimit)
    : m_paths(std::move(paths)), m_watches(DirectoryReadGateWatches::shared()), m_id(m_watches.subscribe()),
      m_fallback(std::isnan(fallback) || fallback < 1.0 ? 1.0 : fallback), m_watchLimit(watchLimit)
{}

DirectoryReadGate::~DirectoryReadGate()
{
    m_watches.unsubscribe(m_id);
}

std::optional<DirectoryReadGate::Ticket> DirectoryReadGate::begin(bool force, double now)
{
    const DirectoryReadGateWatches::State state = m_watches.poll(m_id);
    const bool watching = refreshRoots(state.watching, now);
    const std::uint64_t changes = state.changes;
    if (!force && watching && m_cleanRevision == changes && now - m_lastRead < m_fallback)
        return std::nullopt;
    // Stays cleared until `complete` runs, so after a failed read the next `begin` asks for
    // another.
    m_cleanRevision.reset();
    return Ticket{changes, now};
}

void DirectoryReadGate::complete(const Ticket& ticket)
{
    // Keeps the revision from before the read: with a ticket at 7 and events raising the count to
    // 9 meanwhile, the next `begin` finds a mismatch and reads again.
    m_cleanRevision = ticket.revision;
    m_lastRead = ticket.time;
}

bool DirectoryReadGate::refreshRoots(bool live, double now)
{
    QList<Root> roots;
    for (const QString& path : std::as_const(m_paths)) {
        struct stat status
        {};
        const bool found = ::lstat(nativePath(path).constData(), &status) == 0;
        if (!found && errno == ENOENT)
            continue;
        // lstat does not follow links, so a root that is itself a symlink is not accepted as a
        // directory and the gate cannot skip reads.
        if (!found || !S_ISDIR(status.st_mode)) {
            m_watches.unwatch(m_id);
            m_watching = false;
            return false;
        }
        roots.append(Root{path, status.st_dev, static_cast<std::uint64_t>(status.st_ino),
                          status.st_mtim.tv_sec, status.st_mtim.tv_nsec});
    }
    if (roots == m_roots && m_watching && live)
        return true;
    m_cleanRevision.reset();
    // A root that only gained or lost entries is still watched; the changed time alone
    // calls for a read.
    const auto sameDirectories = [&] {
        if (roots.size() != m_roots.size())
            return false;
        for (qsizetype index = 0; index < roots.size(); ++index) {
            if (roots[index].path != m_roots[index].path || roots[index].device != m_roots[index].device ||
                roots[index].inode != m_roots[index].inode)
                return false;
        }
        return true;
    };
    const bool same = sameDirectories();
    const bool keep = same && m_watching && live;
    // Every attempt walks the whole tree: over the same directories, a watch that could
    // not be set up is tried again once per fallback interval. Each begin reads meanwhile.
    const bool wait = same && !m_watching && now < m_retryAt;
    m_roots = roots;
    if (keep)
        return true;
    if (wait)
        return false;
    m_watches.unwatch(m_id);
    m_watching = false;
    if (roots.isEmpty())
        return false;
    QStringList paths;
    for (const Root& root : std::as_const(roots))
        paths.append(root.path);
    m_watching = m_watches.watch(m_id, paths, m_watchLimit);
    // With a fallback of 30 and a failure at 100, unchanged directories are tried again from 130
    // on.
    if (!m_watching)
        m_retryAt = now + m_fallback;
    return m_watching;
}

} // namespace ferrolune

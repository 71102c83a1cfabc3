/*
 * Counts changes below directory trees for several subscribers through one inotify instance.
 * `watch` walks the trees with `addTree` and registers each directory with `addOne`; `poll` drains
 * the queued events, and `dispatch` raises the owners' counters and follows newly created
 * directories. Two maps mirror each other: a watcher lists its descriptors and a watch lists its
 * owners. The public methods that touch this state take `m_lock`, and the private ones rely on it
 * being held.
 */
#include "core/sessions/gate/DirectoryReadGateWatches.h"

#include "core/sessions/common/NativePath.h"
#include "core/sessions/common/PosixFile.h"

#include <QList>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrolune {

namespace {

// IN_ONLYDIR makes a path that is no longer a directory fail with ENOTDIR, which `addOne` treats
// as vanished below a root; IN_DONT_FOLLOW keeps links from drawing in trees elsewhere.
constexpr std::uint32_t watchedEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM |
                                        IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                        IN_DONT_FOLLOW | IN_EXCL_UNLINK;

bool isSubdirectory(const QByteArray& parent, const dirent& entry)
{
    if (std::strcmp(entry.d_name, ".") == 0 || std::strcmp(entry.d_name, "..") == 0)
        return false;
    // Some file systems report DT_UNKNOWN, and just those entries cost an lstat. A link to a
    // directory does not count as one either way.
    if (entry.d_type != DT_UNKNOWN)
        return entry.d_type == DT_DIR;
    struct stat status
    {};
    const QByteArray path = parent + '/' + entry.d_name;
    return ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

DirectoryReadGateWatches& DirectoryReadGateWatches::shared()
{
    static DirectoryReadGateWatches instance;
    return instance;
}

DirectoryReadGateWatches::~DirectoryReadGateWatches()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

DirectoryReadGateWatches::Id DirectoryReadGateWatches::subscribe()
{
    const std::lock_guard guard(m_lock);
    const Id id = m_next++;
    m_watchers.insert(id, Watcher{});
    return id;
}

void DirectoryReadGateWatches::unsubscribe(Id id)
{
    const std::lock_guard guard(m_lock);
    // Must precede the removal, since `release` finds the descriptors through the watcher's entry.
    release(id);
    m_watchers.remove(id);
}

DirectoryReadGateWatches::State DirectoryReadGateWatches::poll(Id id)
{
    const std::lock_guard guard(m_lock);
    // Draining serves all subscribers at once, so one gate's poll also advances the others'
    // counters.
    drain();
    const Watcher& watcher = m_watchers[id];
    return State{watcher.changes, watcher.watching};
}

void DirectoryReadGateWatches::unwatch(Id id)
{
    const std::lock_guard guard(m_lock);
    release(id);
}

bool DirectoryReadGateWatches::watch(Id id, const QStringList& roots, std::size_t limit)
{
    const std::lock_guard guard(m_lock);
    release(id);
    if (m_descriptor < 0)
        m_descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_descriptor < 0)
        return false;
    m_watchers[id].limit = limit;
    for (const QString& root : roots) {
        if (!addTree(id, nativePath(root), true)) {
            release(id);
            return false;
        }
    }
    m_watchers[id].watching = true;
    return true;
}

void DirectoryReadGateWatches::release(Id id)
{
    auto found = m_watchers.find(id);
    if (found == m_watchers.end())
        return;
    for (const int descriptor : std::as_const(found->descriptors)) {
        auto watch = m_watches.find(descriptor);
        if (watch == m_watches.end())
            continue;
        watch->owners.remove(id);
        // inotify gives one descriptor per directory, even for overlapping trees, so it goes with
        // its last owner. The IN_IGNORED event this causes finds no entry in `m_watches`, and
        // `dispatch` passes over it.
        if (watch->owners.isEmpty()) {
            ::inotify_rm_watch(m_descriptor, descriptor);
            m_watches.erase(watch);
        }
    }
    // `changes` is kept, so revisions a gate stored earlier stay comparable.
    found->descriptors.clear();
    found->roots.clear();
    found->watching = false;
}

int DirectoryReadGateWatches::addOne(Id id, const QByteArray& path, bool isRoot)
{
    Watcher& watcher = m_watchers[id];
    if (static_cast<std::size_t>(watcher.descriptors.size()) >= watcher.limit)
        return -1;
    const int descriptor = ::inotify_add_watch(m_descriptor, path.constData(), watchedEvents);
    // A child may vanish between listing and watching, which is no failure; a missing root is one.
    if (descriptor < 0)
        return !isRoot && (errno == ENOENT || errno == ENOTDIR) ? 0 : -1;
    Watch& watch = m_watches[descriptor];
    watch.path = path;
    watch.owners.insert(id);
    watcher.descriptors.insert(descriptor);
    if (isRoot)
        watcher.roots.insert(descriptor);
    return 1;
}

bool DirectoryReadGateWatches::addTree(Id id, const QByteArray& root, bool isRoot)
{
    // Each directory is watched before it is listed, so a child made in between is seen
    // either by the listing or as an event.
    QList<QByteArray> pending{root};
    bool first = true;
    while (!pending.isEmpty()) {
        const QByteArray path = pending.takeLast();
        const int added = addOne(id, path, isRoot && first);
        first = false;
        if (added < 0)
            return false;
        if (added == 0)
            continue;
        const PosixFile::DirectoryStream stream(::opendir(path.constData()));
        if (!stream) {
            if (errno == ENOENT || errno == ENOTDIR)
                continue;
            return false;
        }
        while (const dirent* entry = ::readdir(stream.get())) {
            if (isSubdirectory(path, *entry))
                pending.append(path + '/' + entry->d_name);
        }
    }
    return true;
}

void DirectoryReadGateWatches::drain()
{
    if (m_descriptor < 0)
        return;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(m_descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        // With IN_NONBLOCK an empty queue ends in EAGAIN, so this return is the normal way out.
        if (count <= 0)
            return;
        for (ssize_t offset = 0; offset < count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            dispatch(event->wd, event->mask, event->len > 0 ? event->name : nullptr);
            // Events vary in length: the 16-byte header plus a name field with `len` 16 moves
            // `offset` by 32.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

void DirectoryReadGateWatches::dispatch(int descriptor, std::uint32_t mask, const char* name)
{
    // An overflow event carries descriptor -1, so it has to be handled before the lookup, which
    // would discard it.
    if (mask & IN_Q_OVERFLOW) {
        // Events were lost, and with them perhaps new directories: count a change and rebuild.
        for (Watcher& watcher : m_watchers) {
            ++watcher.changes;
            watcher.watching = false;
        }
        return;
    }
    const auto found = m_watches.find(descriptor);
    if (found == m_watches.end())
        return;
    // Copied because erasing the entry, or `addTree` inserting into `m_watches`, can invalidate
    // `found`.
    const QSet<Id> owners = found->owners;
    const QByteArray path = found->path;
    if (mask & IN_IGNORED)
        m_watches.erase(found);
    for (const Id id : owners) {
        Watcher& watcher = m_watchers[id];
        ++watcher.changes;
        // The kernel has already dropped this watch. Losing a subdirectory is just a change, but
        // losing a root ends the coverage.
        if (mask & IN_IGNORED) {
            watcher.descriptors.remove(descriptor);
            if (watcher.roots.remove(descriptor))
                watcher.watching = false;
        }
        // A moved directory leaves stale paths behind; the next begin watches afresh.
        if ((mask & IN_MOVE_SELF) || ((mask & IN_ISDIR) && (mask & (IN_MOVED_FROM | IN_MOVED_TO))))
            watcher.watching = false;
        // A new directory may already hold children, so its whole tree is added. If that fails,
        // for example at the limit, the flag drops and the gate sets up its watches anew.
        if (watcher.watching && (mask & IN_CREATE) && (mask & IN_ISDIR) && name &&
            !addTree(id, path + '/' + name, false))
            watcher.watching = false;
    }
}

} // namespace ferrolune

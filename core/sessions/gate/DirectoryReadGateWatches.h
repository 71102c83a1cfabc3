#pragma once

#include "hooksupport/FileDescriptor.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace ferrolune {

// The one inotify instance of the process, shared by every directory read gate. inotify
// is not recursive, so each gate's trees are watched directory by directory; events are
// drained when a gate asks (no thread, nothing runs while idle), which is all a gate needs
// as it only ever looks at its change counter from `begin`.
class DirectoryReadGateWatches
{
public:
    using Id = std::uint64_t;

    static DirectoryReadGateWatches& shared();

    Id subscribe();
    void unsubscribe(Id id);

    struct State
    {
        std::uint64_t changes = 0;
        // False once a tree may hold a directory that is not watched.
        bool watching = false;
    };
    // Takes in every pending event, then reports the gate's state.
    State poll(Id id);
    // Replaces the gate's watches with every directory below `roots`, at most `limit` of
    // them; false (and no watch kept) when any directory could not be watched.
    bool watch(Id id, const QStringList& roots, std::size_t limit);
    void unwatch(Id id);

    DirectoryReadGateWatches(const DirectoryReadGateWatches&) = delete;
    DirectoryReadGateWatches& operator=(const DirectoryReadGateWatches&) = delete;

private:
    DirectoryReadGateWatches() = default;
    ~DirectoryReadGateWatches() = default;

    struct Watcher
    {
        std::uint64_t changes = 0;
        bool watching = false;
        std::size_t limit = 0;
        QSet<int> descriptors;
        QSet<int> roots;
    };
    struct Watch
    {
        QByteArray path;
        QSet<Id> owners;
    };

    void drain();
    void dispatch(int descriptor, std::uint32_t mask, const char* name);
    bool addTree(Id id, const QByteArray& root, bool isRoot);
    // 1 added, 0 vanished (its parent's event already counts), -1 failed.
    int addOne(Id id, const QByteArray& path, bool isRoot);
    void release(Id id);

    std::mutex m_lock;
    FileDescriptor m_descriptor;
    Id m_next = 1;
    QHash<Id, Watcher> m_watchers;
    QHash<int, Watch> m_watches;
};

} // namespace ferrolune

#pragma once

#include "hooksupport/AgentHookDirectory.h"
#include "hooksupport/AgentHookEnvelope.h"

#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace ferrolune {

// What append() learnt of each live event record, kept in events/records.index, so that the
// next append need not read and decode a record again while its file is unchanged. Any write,
// rename, mode, owner, link or access-list change gives a file a new identity (inode, size,
// change time), so a record whose identity is the indexed one passed every check of a read
// before; any other is read and checked again. So is one changed no earlier than the index was
// written: a coarse file-system clock may give a change made just after indexing the time
// the index holds.
class AgentHookRecordIndex final
{
public:
    static constexpr std::string_view fileName = "records.index";

    // What a live record is judged by when it is not read again.
    struct Facts
    {
        AgentHookProvider provider = AgentHookProvider::claude;
        std::string generation;
        Instant receivedAt = 0;
    };

    // The index in `events`; empty when it is missing, unreadable or not ours. Lines that do
    // not parse are left out.
    static AgentHookRecordIndex load(const AgentHookDirectory& events);

    // The facts of record `name` when `status` (of the entry there, not followed) still shows
    // the private, singly linked file that was indexed; nothing otherwise.
    const Facts* find(const std::string& name, const struct stat& status) const;

    static Facts factsOf(const AgentHookEnvelope& envelope);

    // Adds record `name`, checked and read as `status` showed it.
    void add(const std::string& name, const struct stat& status, Facts facts);

    // Writes the index over the one in `events`, in place: only appends use it, under the queue
    // lock, and a file made anew on every append makes the file system hunt for a free inode
    // past the ones just freed. A write cut short leaves a seal that does not match, and the
    // next load ignores the whole index. Reports nothing.
    void save(const AgentHookDirectory& events) const noexcept;

    std::string encode() const;

private:
    struct Identity
    {
        ino_t inode = 0;
        off_t size = 0;
        long long changedSeconds = 0;
        long changedNanoseconds = 0;
        friend bool operator==(const Identity&, const Identity&) = default;
    };
    struct Entry
    {
        Identity identity;
        Facts facts;
    };

    static Identity identityOf(const struct stat& status);

    std::unordered_map<std::string, Entry> m_entries;
    // When the loaded index was last written; entries changed at or after it are not trusted.
    timespec m_written{};
    // Asked once per load rather than once per record.
    uid_t m_user = ::getuid();
};

} // namespace ferrolune

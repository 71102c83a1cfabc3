#pragma once

#include <cstddef>
#include <string_view>

namespace ferrolune {

class AppDataLease;

// Removes what durable writes cut short by a crash left behind: their temporaries, each up to
// the largest file, which no later write reuses. It needs the held data-directory lease, so no
// writer of another copy can be at work; the application runs it before writing anything itself.
class ArchiveTemporarySweep final
{
public:
    ArchiveTemporarySweep() = delete;

    // Folders below the data directory that are searched, and entries looked at in all.
    static constexpr int maximumDepth = 8;
    static constexpr std::size_t maximumEntries = 100000;

    struct Result
    {
        std::size_t removed = 0;
        // False when a bound or an unreadable folder cut the walk short.
        bool complete = true;
    };

    // Unlinks the writers' temporaries in the leased data directory and its folders: regular
    // files of the effective user under a temporary name, never through a link. Throws
    // ArchiveWriteError when the data directory fails the writer's checks.
    static Result run(const AppDataLease& lease);

    // A temporary prefix of the writer or of the relay installer followed by an upper-case UUID,
    // and nothing else.
    static bool isTemporaryName(std::string_view name);
};

} // namespace ferrolune

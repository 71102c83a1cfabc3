#pragma once

#include <functional>

namespace ferrolune {

// A point between the durable writer's steps where tests act: change files
// from outside, or make the next file operation fail as the system would.
// Unset in the application, where every call goes straight to the system.
class ArchiveWriteSeam final
{
public:
    enum class Step
    {
        openTemporary,
        writeTemporary,
        syncTemporary,
        // Before the target and its backup are read again ahead of a rename;
        // a point to act at, it cannot be made to fail.
        verify,
        renameBackup,
        renameTarget,
        syncDirectory,
    };

    // Returns true to make the operation of `step` fail (errno EIO).
    using Handler = std::function<bool(Step)>;

    // Installs `handler` for the lifetime of this object (tests only; one at a time).
    explicit ArchiveWriteSeam(Handler handler);
    ~ArchiveWriteSeam();
    ArchiveWriteSeam(const ArchiveWriteSeam&) = delete;
    ArchiveWriteSeam& operator=(const ArchiveWriteSeam&) = delete;

    // Called by the writer before each step; false when no seam is installed.
    static bool fails(Step step);
};

} // namespace ferrolune

#pragma once

#include "hooksupport/TestSeam.h"

namespace ferrolune {

// A point between the durable writer's steps where tests act: change files
// from outside, or make the next file operation fail as the system would.
// Unset in the application, where every call goes straight to the system.
class ArchiveWriteSeam final
{
public:
    ArchiveWriteSeam() = delete;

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

    // Returns true to make the operation of a step fail (errno EIO). Tests
    // install one with a Scope.
    using Seam = TestSeam<bool(Step)>;
    using Scope = Seam::Scope;
    static Seam handler;

    // Called by the writer before each step; false when no handler is installed.
    static bool fails(Step step);
};

} // namespace ferrolune

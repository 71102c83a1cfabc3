#pragma once

#include "core/continuity/ContinuityArchiveFile.h"
#include "core/continuity/IdleProjectArchive.h"
#include "core/continuity/IdleProjectError.h"

namespace ferrolune {

// Reads, checks and replaces idle-projects.json. Every failure is an IdleProjectError and leaves
// the file as it was.
class IdleProjectRepository final : public ContinuityArchiveFile<IdleProjectArchive, IdleProjectError>
{
public:
    static constexpr qint64 maximumBytes = 1048576;
    static constexpr int maximumEntries = 2000;
    static constexpr qsizetype maximumKeyBytes = 64;
    static constexpr qsizetype maximumNameBytes = 1024;

    explicit IdleProjectRepository(QString fileURL);

    // The content rules of the file.
    static void validate(const IdleProjectArchive& archive);
};

} // namespace ferrolune

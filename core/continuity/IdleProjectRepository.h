#pragma once

#include "core/continuity/ContinuityArchiveFile.h"
#include "core/continuity/IdleProjectArchive.h"
#include "core/continuity/IdleProjectError.h"

#include <QString>
#include <optional>

namespace ferrolune {

// Reads, checks and replaces idle-projects.json. Every failure is an IdleProjectError and leaves
// the file as it was.
class IdleProjectRepository final
{
public:
    static constexpr qint64 maximumBytes = 1048576;
    static constexpr int maximumEntries = 2000;
    static constexpr qsizetype maximumKeyBytes = 64;
    static constexpr qsizetype maximumNameBytes = 1024;

    explicit IdleProjectRepository(QString fileURL);

    const QString& fileURL() const { return m_file.path(); }

    // Nothing when no file exists.
    std::optional<IdleProjectArchive> load() const;
    // Replaces the file with `archive` provided it still holds `expected` (nothing: no file).
    void save(const IdleProjectArchive& archive, const std::optional<IdleProjectArchive>& expected) const;
    // The content rules of the file.
    static void validate(const IdleProjectArchive& archive);

private:
    ContinuityArchiveFile<IdleProjectArchive, IdleProjectError> m_file;
};

} // namespace ferrolune

#pragma once

#include "core/continuity/WorkspaceArchive.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace ferrolune {

// Loads and saves workspace.json. Remembers the exact bytes it last read or
// wrote and refuses to save over a file that no longer holds them, that it
// never managed to read, or that it cannot understand. Copies share one
// state; load and save may be called from any thread.
class LocalWorkspaceRepository final
{
public:
    static constexpr std::int64_t supportedSchemaVersion = 1;

    explicit LocalWorkspaceRepository(QString fileURL);

    const QString& fileURL() const { return m_fileURL; }

    // The archive, or nothing when the file does not exist. Throws
    // WorkspaceRepositoryError or ArchiveWriteError (the file could not be read safely).
    std::optional<WorkspaceArchive> load() const;

    // Throws WorkspaceRepositoryError, ArchiveWriteError (unsafePath,
    // unavailable), JsonEncodeError, or std::system_error when the directory
    // cannot be created.
    void save(const WorkspaceArchive& archive) const;

private:
    struct State;

    static WorkspaceArchive decode(const QByteArray& bytes);

    QString m_fileURL;
    std::shared_ptr<State> m_state;
};

} // namespace ferrolune

#pragma once

#include "core/sessions/common/FileMemo.h"
#include "core/sessions/common/LocalSessionReader.h"
#include "core/sessions/opencode/OpenCodeSessionFile.h"

#include <QString>

namespace ferrolune {

// OpenCode sessions: rows of its session tables (the database OPENCODE_DB names, or both
// databases of its data root merged), or one JSON file per session.
class OpenCodeSessionReader final : public LocalSessionReader
{
public:
    using LocalSessionReader::LocalSessionReader;

    LocalDirectorySnapshot read(const AgentProvider& provider, Instant now) const override;

private:
    LocalDirectorySnapshot readOpenCode(const QString& root, Instant now) const;
    LocalDirectorySnapshot openCodeDirectories(const QString& root, Instant now) const;

    // The facts of each session file a read examined, kept while the file stays the same.
    mutable FileMemoShelf<OpenCodeSessionFile> m_files{500};
};

} // namespace ferrolune

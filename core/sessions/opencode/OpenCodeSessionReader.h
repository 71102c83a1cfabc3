#pragma once

#include "core/sessions/common/LocalSessionReader.h"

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
};

} // namespace ferrolune

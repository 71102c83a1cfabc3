#pragma once

#include "core/sessions/common/LocalSessionReader.h"

#include <QString>
#include <optional>

namespace ferrolune {

// DeepSeek Harness: session directories, projection caches and archived sessions.
class DeepSeekHarnessSessionReader final : public LocalSessionReader
{
public:
    using LocalSessionReader::LocalSessionReader;

    LocalDirectorySnapshot read(const AgentProvider& provider, Instant now) const override;

    // The generation of a session log's name ("session.jsonl" is 0, "session.v3.jsonl.zstd" 3);
    // nothing for any other name.
    static std::optional<int> logGeneration(const QString& name);
};

} // namespace ferrolune

#pragma once

#include "core/sessions/common/LocalSessionReader.h"

#include <QString>
#include <optional>

namespace ferrolune {

// The JSONL session logs of Claude Code, CodeBuddy, Qoder and Qwen Code under <root>/projects,
// Qwen Code's managed-session titles included.
class JsonlSessionReader final : public LocalSessionReader
{
public:
    using LocalSessionReader::LocalSessionReader;

    LocalDirectorySnapshot read(const AgentProvider& provider, Instant now) const override;

    // The session of one log; nothing when the log describes none.
    static std::optional<AgentSession> jsonlDirectory(const QString& file, const AgentProvider& provider,
                                                      Instant now,
                                                      const std::optional<QString>& qwenRuntimeRoot);
};

} // namespace ferrolune

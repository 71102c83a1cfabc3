#pragma once

#include "core/sessions/common/FileMemo.h"
#include "core/sessions/common/LocalSessionReader.h"
#include "core/sessions/jsonl/JsonlLogFacts.h"

namespace ferrolune {

// The JSONL session logs of Claude Code, CodeBuddy, Qoder and Qwen Code under <root>/projects,
// Qwen Code's managed-session titles included. What each log's lines say is kept between reads
// while the log stays the same; everything that depends on the time of the read is worked out
// again each time.
class JsonlSessionReader final : public LocalSessionReader
{
public:
    // The most logs one read opens, and so the most each provider's memo keeps.
    static constexpr int openedFileBudget = 500;

    using LocalSessionReader::LocalSessionReader;

    LocalDirectorySnapshot read(const AgentProvider& provider, Instant now) const override;

    // Entries the memo holds over all providers, for tests of its bound.
    qsizetype memoSize() const { return m_memo.size(); }

private:
    mutable FileMemoShelf<JsonlLogFacts> m_memo{openedFileBudget};
};

} // namespace ferrolune

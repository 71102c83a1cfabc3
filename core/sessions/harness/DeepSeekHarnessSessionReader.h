#pragma once

#include "core/sessions/common/FileMemo.h"
#include "core/sessions/common/LocalSessionReader.h"
#include "core/sessions/harness/DeepSeekHarnessProjection.h"

#include <QSet>
#include <QString>
#include <optional>

namespace ferrolune {

// DeepSeek Harness: session directories, projection caches and archived sessions.
class DeepSeekHarnessSessionReader final : public LocalSessionReader
{
public:
    using LocalSessionReader::LocalSessionReader;

    // The prefix of the ids of dsh sessions, before dsh's own id.
    static inline const QString sessionIDPrefix = QStringLiteral("local-directory:deepseek-harness:");

    LocalDirectorySnapshot read(const AgentProvider& provider, Instant now) const override;

    // The generation of a session log's name ("session.jsonl" is 0, "session.v3.jsonl.zstd" 3);
    // nothing for any other name.
    static std::optional<int> logGeneration(const QString& name);

private:
    // Empty when the workspace file is missing, unreadable or not understood.
    QSet<QString> archivedSessions(const QString& file) const;

    // What each projection cache and the workspace file said, kept while the file stays the same.
    mutable FileMemoShelf<std::optional<DeepSeekHarnessProjection>> m_projections{4096};
    mutable FileMemoShelf<QSet<QString>> m_archived{1};
};

} // namespace ferrolune

#pragma once

#include "core/sessions/common/LocalDirectoryFailures.h"
#include "core/sessions/common/LocalDirectorySnapshot.h"
#include "core/sessions/kimi/KimiSessionRecords.h"
#include "hooksupport/Instant.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace ferrolune {

// One read of Kimi Code's session directories over all its data roots, both layouts merged.
// Lives for one read; throws LocalDirectoryError when the read as a whole fails.
class KimiDirectoryWalk
{
public:
    KimiDirectoryWalk(int sessionLimit, Instant now) : m_sessionLimit(sessionLimit), m_now(now) {}

    LocalDirectorySnapshot read(const QStringList& roots);

private:
    struct Root
    {
        QString sessions;
        QHash<QString, KimiIndexLine> indexEntries;
        QSet<QString> tombstones;
        QSet<QString> metadataBuckets;
        LocalDirectoryFailures failures;
        QList<std::pair<QString, std::optional<QString>>> candidates;
    };

    // False when the walk must go straight to the finish.
    bool walkRoot(const QString& root);
    bool readIndex(Root& root, const QString& file);
    bool readWorkDirectories(Root& root, const QString& file);
    void readWorkDirectory(Root& root, const KimiMetadata::WorkDir& workDir);
    void scanBuckets(Root& root);
    void buildCandidates(Root& root);
    LocalDirectorySnapshot finish();

    void skip(Root& root, LocalDirectoryError::Case reason);
    // The error being handled: a link or a denied access ends the read, anything else is a skip.
    void skipOrFail(Root& root);
    bool attemptsExhausted();

    int m_sessionLimit;
    Instant m_now;
    QList<AgentSession> m_sessions;
    int m_skipped = 0;
    LocalDirectoryFailures m_failures;
    bool m_limited = false;
    bool m_tombstonesSeen = false;
    QSet<QString> m_visited;
    int m_attempted = 0;
    qint64 m_budget = 0;
};

} // namespace ferrolune

#pragma once

#include "core/model/AgentProvider.h"
#include "core/model/AgentSession.h"
#include "core/sessions/DshProjection.h"
#include "core/sessions/LocalDirectorySnapshot.h"
#include "hooksupport/Instant.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace ferrolune {

// The read-only reader of one agent's on-disk session store: bounded walks, never a followed link.
class LocalSessionDirectoryReader
{
public:
    using Environment = QHash<QString, QString>;

    // `home` is resolved to its real path once, so that a linked /home does not make every
    // default root look unsafe; the link rule then applies below it.
    LocalSessionDirectoryReader(const QString& home, Environment environment, int sessionLimit);

    const QString& home() const { return m_home; }
    const Environment& environment() const { return m_environment; }
    int sessionLimit() const { return m_sessionLimit; }

    // The directories whose changes call for a new read of `provider`.
    QStringList observationRoots(const AgentProvider& provider) const;
    LocalDirectorySnapshot read(const AgentProvider& provider, Instant now) const;
    // Gemini CLI, OpenCode and Cursor.
    LocalDirectorySnapshot readAdditional(const AgentProvider& provider, Instant now) const;
    // Where private copies of live databases go: $XDG_CACHE_HOME/Ferrolune, default ~/.cache/Ferrolune.
    QString databaseCopyRoot() const;

    // Refuses a path through a symbolic link, or an entry of the wrong kind.
    static void validate(const QString& path, bool directory);
    // At most `limit` visible entries, sorted by name; sets `limited` (never clears it) when there were more.
    static QStringList children(const QString& directory, int limit, bool& limited);
    // At most `limit` bytes; a larger file is refused, or sampled as whole lines from both ends.
    static QByteArray readFile(const QString& path, qint64 limit, bool sampleEnds);
    // "local-directory:<provider>:" and 32 hexadecimal digits of the file's standardized path.
    static QString identifier(const AgentProvider& provider, const QString& file);
    static std::optional<QString> label(const std::optional<QString>& text);
    static bool isDirectory(const QString& path);
    // The file's modification time, when plausible against `now`.
    static Instant updatedAt(const QString& file, Instant now);

    // Kimi Code: both session layouts of every data root, within one metadata byte budget.
    LocalDirectorySnapshot readKimiDirectory(Instant now) const;
    static bool kimiComponent(const QString& name);
    static bool kimiBucket(const QString& name);
    static bool kimiWorkspace(const QString& path);
    static void kimiRejectLink(const QString& path);
    static bool kimiPathExists(const QString& path);
    // Charges what it reads to `bytes`; throws KimiBudgetError when that would pass 8 MiB.
    static QByteArray kimiMetadataFile(const QString& path, qint64 limit, qint64& bytes);
    static AgentSession kimi(const QString& directory, const QString& workspace, Instant now,
                             const std::optional<QByteArray>& stateData);
    static AgentSession kimiCurrent(const QString& directory, const std::optional<QString>& workspaceHint,
                                    Instant now, qint64& bytes);

    // The DeepSeek harness dsh: session directories, projection caches and archived sessions.
    LocalDirectorySnapshot readDeepSeekHarness(Instant now) const;
    static std::optional<int> dshLogGeneration(const QString& name);
    static DshProjection dshProjection(const QString& file);
    static bool dshValidID(const QString& id);
    static QSet<QString> dshArchivedSessions(const QString& file);

private:
    QStringList dataRoots(const AgentProvider& provider) const;
    std::optional<QString> openCodeDatabaseOverride() const;
    QString underRealHome(const QString& path) const;

    LocalDirectorySnapshot readOpenCode(const QString& root, Instant now) const;
    LocalDirectorySnapshot openCodeDirectories(const QString& root, Instant now) const;
    LocalDirectorySnapshot openCodeDatabase(const QString& database, Instant now) const;
    AgentSession openCodeJSON(const QString& file, Instant now) const;
    AgentSession openCodeRow(const QString& id, const QString& title, const QString& directory,
                             double updated, Instant now) const;
    LocalDirectorySnapshot cursorDatabase(const QString& database, Instant now) const;
    LocalDirectorySnapshot geminiDirectories(const QStringList& roots, Instant now) const;
    std::pair<QString, AgentSession> geminiEntry(const QString& file, Instant now) const;

    // The JSONL logs of Claude Code, CodeBuddy, Qoder and Qwen Code.
    LocalDirectorySnapshot jsonlDirectories(const AgentProvider& provider, Instant now) const;
    // The session of one log; nothing when the log describes none.
    static std::optional<AgentSession> jsonlDirectory(const QString& file, const AgentProvider& provider,
                                                      Instant now,
                                                      const std::optional<QString>& qwenRuntimeRoot);

    QString m_home;
    // The home as given, when it differs from its real path.
    QString m_givenHome;
    Environment m_environment;
    int m_sessionLimit;
};

} // namespace ferrolune

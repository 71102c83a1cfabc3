#pragma once

#include "core/json/JsonText.h"
#include "core/model/AgentProvider.h"
#include "core/model/AgentSession.h"
#include "hooksupport/Instant.h"

#include <QList>
#include <QString>
#include <optional>

namespace ferrolune {

// One directory agent's stored connection: the user's choice and the sessions of its last
// good read.
struct LocalDirectoryRecord
{
    bool enabled = false;
    QList<AgentSession> sessions;
    std::optional<Instant> lastReadAt;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("enabled", self.enabled);
        field("sessions", self.sessions);
        field("lastReadAt", self.lastReadAt);
    }

    friend bool operator==(const LocalDirectoryRecord&, const LocalDirectoryRecord&) = default;
};

// "directory-agent-connections.json": which directory agents the user connected and their
// sessions, so that they show at once after a restart. A file that cannot be used is never
// written; members under other agents' names are written back as they were read.
class LocalDirectoryArchive
{
public:
    static constexpr qint64 maximumFileSize = 4194303;
    static constexpr qsizetype maximumSessions = 500;
    static inline const QString fileName = QStringLiteral("directory-agent-connections.json");

    LocalDirectoryArchive();

    // The archive at `path`: empty when no file is there, nothing when the file cannot be used
    // (a link on the way, too large, unreadable, malformed or failing a session check).
    static std::optional<LocalDirectoryArchive> load(const QString& path);
    // Replaces the file through the durable writer (0600). Throws LocalDirectoryError
    // (invalidArchive for a linked path or an archive of 4 MiB or more), ArchiveWriteError or
    // std::system_error.
    void save(const QString& path) const;

    // The record saved for a directory agent; nothing when it has none.
    std::optional<LocalDirectoryRecord> record(const AgentProvider& provider) const;
    // A copy with `provider`'s record replaced; other members stay as they are.
    LocalDirectoryArchive replacing(const AgentProvider& provider, const LocalDirectoryRecord& record) const;

    QByteArray encoded() const;

    friend bool operator==(const LocalDirectoryArchive&, const LocalDirectoryArchive&) = default;

private:
    static bool validRecord(const AgentProvider& provider, const LocalDirectoryRecord& record);

    Json m_providers;
};

} // namespace ferrolune

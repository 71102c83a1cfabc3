#pragma once

#include "core/json/JsonRecord.h"
#include "core/model/AgentSession.h"
#include "hooksupport/Instant.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace ferrolune {

// What Ferrolune keeps of the WorkBuddy connection between launches, in
// "local-agent-connections.json". A file it cannot read back is never written; a file it
// cannot read is never touched.
struct LocalAgentArchive
{
    int version = 1;
    bool enabled = false;
    QList<AgentSession> sessions;
    std::optional<Instant> lastReadAt;

    static constexpr qint64 maximumFileSize = 8 * 1024 * 1024;
    static constexpr qsizetype maximumSessions = 500;

    // An empty, disabled archive when there is no file. Throws WorkBuddyReadError
    // (invalidArchive) or std::system_error when the file cannot be examined.
    static LocalAgentArchive load(const QString& path);
    // Replaces the file through the durable writer (0600, missing directories 0700, the
    // previous content kept as "<name>.bak"). Throws WorkBuddyReadError (invalidMetadata for
    // an archive load would refuse, invalidArchive for a linked path or a file the writer
    // refuses), ArchiveWriteError (unavailable, or changed by someone else meanwhile) or
    // std::system_error when a directory cannot be made.
    void save(const QString& path) const;

    bool isValid(Instant now) const;
    // The archive in its file form; nothing when the bytes fail the load rules at `now`.
    static std::optional<LocalAgentArchive> decode(const QByteArray& bytes, Instant now);

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("version", self.version);
        field("enabled", self.enabled);
        field("sessions", self.sessions);
        field("lastReadAt", self.lastReadAt);
    }

    friend bool operator==(const LocalAgentArchive&, const LocalAgentArchive&) = default;
};

} // namespace ferrolune

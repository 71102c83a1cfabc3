#pragma once

#include "core/json/JsonRecord.h"
#include "core/model/AgentSession.h"
#include "core/model/UsageSnapshot.h"

#include <QMap>
#include <QString>
#include <optional>

namespace ferrolune {

// The last known Codex state kept in codex-connection.json, so saved sessions and quota show
// after a restart or while Codex cannot be reached.
struct CodexConnectionArchive
{
    static constexpr int currentSchemaVersion = 1;

    int schemaVersion = currentSchemaVersion;
    bool enabled = false;
    std::optional<QString> accountKey;
    std::optional<QString> quotaAccountKey;
    QList<AgentSession> sessions;
    std::optional<UsageSnapshot> usage;
    std::optional<Instant> lastReadAt;
    // By session id.
    QMap<QString, Instant> historyReadAt;
    std::optional<QMap<QString, Instant>> historySourceUpdatedAt;
    QMap<QString, bool> historyHasMore;
    bool hasMoreThreads = false;

    // The rules a file must meet to load: schema 1, distinct ids, and only real Codex sessions
    // ("codex-live:" and a UUID, not demo).
    bool isValid() const;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("schemaVersion", self.schemaVersion);
        field("enabled", self.enabled);
        field("accountKey", self.accountKey);
        field("quotaAccountKey", self.quotaAccountKey);
        field("sessions", self.sessions);
        field("usage", self.usage);
        field("lastReadAt", self.lastReadAt);
        field("historyReadAt", self.historyReadAt);
        field("historySourceUpdatedAt", self.historySourceUpdatedAt);
        field("historyHasMore", self.historyHasMore);
        field("hasMoreThreads", self.hasMoreThreads);
    }

    friend bool operator==(const CodexConnectionArchive&, const CodexConnectionArchive&) = default;
};

// A map by session id: a JSON object whose member names are the ids.
template <typename T> struct JsonCoding<QMap<QString, T>>
{
    static QMap<QString, T> decode(const Json& value)
    {
        requireJsonObject(value);
        QMap<QString, T> result;
        for (auto entry = value.begin(); entry != value.end(); ++entry) {
            try {
                result.insert(QString::fromStdString(entry.key()), decodeJson<T>(entry.value()));
            } catch (const JsonDecodeError& error) {
                throw error.within(entry.key());
            }
        }
        return result;
    }

    static Json encode(const QMap<QString, T>& values)
    {
        Json result = Json::object();
        for (auto entry = values.begin(); entry != values.end(); ++entry)
            result[entry.key().toStdString()] = encodeJson<T>(entry.value());
        return result;
    }
};

} // namespace ferrolune

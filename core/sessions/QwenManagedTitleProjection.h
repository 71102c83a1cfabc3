#pragma once

#include "core/json/JsonRecord.h"
#include "hooksupport/Uuid.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <optional>
#include <sys/stat.h>

namespace ferrolune {

// The title of a Qwen Code managed session, projected from its journal and its digest-checked
// resources; nothing in them is trusted before its form, identity, size and digest are checked.
class QwenManagedTitleProjection
{
public:
    QwenManagedTitleProjection() = delete;

    // The answer for a managed session; `title` is absent when it could not be projected.
    struct Projection
    {
        std::optional<QString> title;
    };

    // Nothing when the file is no managed session. Throws LocalDirectoryError, or the
    // platform's read error, when the journal cannot be read safely or changes while read.
    static std::optional<Projection> read(const QString& file, const QString& runtimeRoot);

    // --- The bounded journal windows.

    static constexpr qint64 windowSize = 65536;

    struct Windows
    {
        QByteArray head;
        // Only for a file larger than one window; overlaps the head when the file is smaller than two.
        std::optional<QByteArray> tail;
        // The status of the file when it was opened.
        struct stat generation;
    };

    static Windows windows(const QString& file);
    // The complete lines of `buffer` without their newlines; `dropFirst` drops the (possibly cut)
    // first line of a tail window.
    static QList<QByteArray> completeRows(const QByteArray& buffer, bool dropFirst);
    // The path still names the file of `generation`, unchanged.
    static bool sameGeneration(const QString& file, const struct stat& generation);

    // Called after the windows were read and before they are checked, so that tests can change
    // the file in between. Null in the application.
    using WindowsReadObserver = void (*)(const QString& file);
    static std::atomic<WindowsReadObserver> windowsReadObserver;

    // --- The journal's records, as far as the projection reads them.

    struct SessionKey
    {
        std::optional<QString> tenantId;
        std::optional<QString> workspaceId;
        std::optional<QString> sessionId;

        template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
        {
            field("tenantId", self.tenantId);
            field("workspaceId", self.workspaceId);
            field("sessionId", self.sessionId);
        }
    };

    // A pointer to a content-addressed resource.
    struct ResourceRef
    {
        std::optional<QString> kind;
        std::optional<QString> resourceId;
        std::optional<qint64> schemaVersion;
        std::optional<qint64> byteLength;
        std::optional<QString> digest;

        template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
        {
            field("kind", self.kind);
            field("resourceId", self.resourceId);
            field("schemaVersion", self.schemaVersion);
            field("byteLength", self.byteLength);
            field("digest", self.digest);
        }
    };

    struct Payload
    {
        std::optional<QString> domain;
        std::optional<qint64> version;
        std::optional<ResourceRef> recordRef;

        template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
        {
            field("domain", self.domain);
            field("version", self.version);
            field("recordRef", self.recordRef);
        }
    };

    // The body of header, event and commit records.
    struct Body
    {
        std::optional<qint64> formatVersion;
        std::optional<QString> minimumReader;
        std::optional<QString> engine;
        std::optional<SessionKey> sessionKey;
        std::optional<qint64> v;
        std::optional<qint64> sequence;
        std::optional<QString> kind;
        std::optional<Payload> payload;
        std::optional<qint64> firstSequence;
        std::optional<qint64> lastSequence;
        std::optional<qint64> eventCount;

        template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
        {
            field("formatVersion", self.formatVersion);
            field("minimumReader", self.minimumReader);
            field("engine", self.engine);
            field("sessionKey", self.sessionKey);
            field("v", self.v);
            field("sequence", self.sequence);
            field("kind", self.kind);
            field("payload", self.payload);
            field("firstSequence", self.firstSequence);
            field("lastSequence", self.lastSequence);
            field("eventCount", self.eventCount);
        }
    };

    struct SnapshotBase
    {
        QString format;
        SessionKey sessionKey;
        ResourceRef manifest;

        template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
        {
            field("format", self.format);
            field("sessionKey", self.sessionKey);
            field("manifest", self.manifest);
        }
    };

    // The cheap first look at a line.
    struct Envelope
    {
        std::optional<QString> subtype;

        template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
        {
            field("subtype", self.subtype);
        }
    };

    // One journal line.
    struct Row
    {
        std::optional<QString> type;
        std::optional<QString> subtype;
        std::optional<QString> sessionId;
        std::optional<Body> managedSession;
        std::optional<SnapshotBase> managedSessionSnapshot;

        template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
        {
            field("type", self.type);
            field("subtype", self.subtype);
            field("sessionId", self.sessionId);
            field("managedSession", self.managedSession);
            field("managedSessionSnapshot", self.managedSessionSnapshot);
        }
    };

    struct SnapshotManifest
    {
        QString format;
        SessionKey sessionKey;
        QList<ResourceRef> pages;
        qint64 byteLength = 0;
        QString digest;
        qint64 committedSequence = 0;
        QString lastCommitDigest;
        QString lastRecordUuid;
        QList<ResourceRef> resources;
        std::optional<ResourceRef> titleRef;
        std::optional<ResourceRef> sourceRef;

        template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
        {
            field("format", self.format);
            field("sessionKey", self.sessionKey);
            field("pages", self.pages);
            field("byteLength", self.byteLength);
            field("digest", self.digest);
            field("committedSequence", self.committedSequence);
            field("lastCommitDigest", self.lastCommitDigest);
            field("lastRecordUuid", self.lastRecordUuid);
            field("resources", self.resources);
            field("titleRef", self.titleRef);
            field("sourceRef", self.sourceRef);
        }
    };

    // The content of a session-metadata resource.
    struct TitleBody
    {
        std::optional<QString> title;

        template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
        {
            field("title", self.title);
        }
    };

    // What the commit search found; no `ref` when the journal is inconsistent or incomplete.
    struct CommittedReference
    {
        std::optional<ResourceRef> ref;
    };

    // A UUID in its standard text form, either letter case.
    static std::optional<Uuid> parsedUuid(const std::optional<QString>& text);
    // Both parse as the same UUID.
    static bool sameUuid(const std::optional<QString>& left, const std::optional<QString>& right);
    // Equal as Unicode texts (canonically equivalent ones are equal); both absent counts as equal.
    static bool sameText(const std::optional<QString>& left, const std::optional<QString>& right);
    static bool singleSegment(const QString& text);
    static bool validDigest(const QString& text);
    static bool validKey(const SessionKey& key);
    // `left` is the key checked for validity.
    static bool sameKey(const SessionKey& left, const SessionKey& right);
    // The metadata reference of the newest commit complete within `lines`, all of whose
    // commits must start after `after`.
    static std::optional<CommittedReference> newestCommittedReference(const QList<QByteArray>& lines,
                                                                      const SessionKey& key, qint64 after);

    // --- The resource store.

    // The verified bytes of a resource of `kind` below `<runtimeRoot>/resources/<sessionID>`.
    static std::optional<QByteArray> readResource(const ResourceRef& ref, const QString& kind,
                                                  const QString& sessionID, const QString& runtimeRoot);
    // The checked snapshot manifest of a second-generation journal.
    static std::optional<SnapshotManifest> snapshotManifest(const QList<QByteArray>& rows,
                                                            const QByteArray& header, const SessionKey& key,
                                                            const QString& runtimeRoot);

    // A JSON record of one line; nothing when the line is no JSON or the record does not decode.
    template <typename T> static std::optional<T> decodeLine(const QByteArray& line)
    {
        try {
            return decodeJson<T>(
                parseJson(std::string_view(line.constData(), static_cast<std::size_t>(line.size()))));
        } catch (const JsonDecodeError&) {
            return std::nullopt;
        }
    }
};

} // namespace ferrolune

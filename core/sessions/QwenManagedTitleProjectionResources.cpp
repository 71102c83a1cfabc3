// The content-addressed resources of a managed session and the snapshot of a second-generation journal.
#include "core/sessions/LocalSessionDirectoryReader.h"
#include "core/sessions/QwenManagedTitleProjection.h"

#include <QCryptographicHash>
#include <algorithm>
#include <set>
#include <string>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using Managed = QwenManagedTitleProjection;

constexpr qint64 largestExactInteger = 9007199254740991; // 2^53 - 1
const QString snapshotFormat = u"qwen-managed-local-journal-snapshot/1"_s;

// Both ends are inclusive, and an absent number fails.
bool within(const std::optional<qint64>& value, qint64 lowest, qint64 highest)
{
    return value && *value >= lowest && *value <= highest;
}

// The form every reference must have: names usable as path components, a digest, bounded numbers.
bool wellFormed(const Managed::ResourceRef& ref, qint64 highestSchema, qint64 largestLength)
{
    // Each optional is tested before it is dereferenced, so the order within these pairs matters.
    // A length of zero is refused.
    return ref.kind && Managed::singleSegment(*ref.kind) && ref.resourceId &&
           Managed::singleSegment(*ref.resourceId) && within(ref.schemaVersion, 1, highestSchema) &&
           within(ref.byteLength, 1, largestLength) && ref.digest && Managed::validDigest(*ref.digest);
}

// An object's keys are unique, so an equal count together with every listed name leaves no room
// for an extra key. The listed names must therefore be distinct.
bool hasExactlyKeys(const Json& object, std::initializer_list<const char*> keys)
{
    if (!object.is_object() || object.size() != keys.size())
        return false;
    return std::all_of(keys.begin(), keys.end(), [&](const char* key) { return object.contains(key); });
}

std::optional<Json> parsed(const QByteArray& bytes)
{
    try {
        return parseJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
}

// The snapshot base line's own shape, beyond what its record decodes.
bool baseLineShaped(const QByteArray& line)
{
    const auto value = parsed(line);
    if (!value || !value->is_object())
        return false;
    const auto snapshot = value->find("managedSessionSnapshot");
    const auto uuid = value->find("uuid");
    const auto parent = value->find("parentUuid");
    // The parentUuid key must be present but may be null, whereas uuid must be a non-empty string.
    // Each iterator is compared with end() before it is dereferenced.
    return snapshot != value->end() && hasExactlyKeys(*snapshot, {"format", "sessionKey", "manifest"}) &&
           uuid != value->end() && uuid->is_string() && !uuid->get_ref<const std::string&>().empty() &&
           parent != value->end() && (parent->is_string() || parent->is_null());
}

bool manifestValid(const Managed::SnapshotManifest& manifest, const Managed::SessionKey& key)
{
    // A page is named by its own digest, so resourceId and digest must agree.
    const auto page = [](const Managed::ResourceRef& ref) {
        return wellFormed(ref, 1, 16777216) && ref.kind == u"managed-local-journal-snapshot-page" &&
               ref.resourceId == ref.digest;
    };
    const auto other = [](const Managed::ResourceRef& ref) {
        return wellFormed(ref, largestExactInteger, 67108864);
    };
    // The committed sequence stops one below the exact-integer bound, which leaves room for one
    // following number. The pages need their own emptiness test because all_of accepts an empty
    // list; an empty resource list is allowed. The title reference keeps to the same schema and
    // length limits that readResource applies.
    return manifest.format == snapshotFormat && Managed::sameKey(manifest.sessionKey, key) &&
           manifest.byteLength >= 1 && manifest.byteLength <= largestExactInteger &&
           manifest.committedSequence >= 1 && manifest.committedSequence <= largestExactInteger - 1 &&
           Managed::validDigest(manifest.digest) && Managed::validDigest(manifest.lastCommitDigest) &&
           !manifest.lastRecordUuid.isEmpty() && !manifest.pages.isEmpty() &&
           std::all_of(manifest.pages.cbegin(), manifest.pages.cend(), page) &&
           std::all_of(manifest.resources.cbegin(), manifest.resources.cend(), other) &&
           (!manifest.sourceRef || other(*manifest.sourceRef)) &&
           (!manifest.titleRef || (wellFormed(*manifest.titleRef, 1, 65536) &&
                                   manifest.titleRef->kind == u"managed-session_metadata"));
}

} // namespace

// Returns the bytes only when their length and SHA-256 both match the reference; every failure
// gives nothing.
std::optional<QByteArray> QwenManagedTitleProjection::readResource(const ResourceRef& ref,
                                                                   const QString& kind,
                                                                   const QString& sessionID,
                                                                   const QString& runtimeRoot)
{
    // Must come before the path is built, because kind and resourceId become components of it. It
    // also guarantees the optionals dereferenced below.
    if (ref.kind != kind || !wellFormed(ref, 1, 65536))
        return std::nullopt;
    const QString path = runtimeRoot + u"/resources/"_s + sessionID + u'/' + kind + u'/' + *ref.resourceId;
    QByteArray bytes;
    try {
        bytes = LocalSessionDirectoryReader::readFile(path, 65536, false);
    } catch (...) {
        return std::nullopt;
    }
    // The cheap length test runs before the hash. Comparing text works because toHex() writes
    // lower case, the only form validDigest admits.
    if (bytes.size() != *ref.byteLength ||
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() != ref.digest->toLatin1())
        return std::nullopt;
    return bytes;
}

// Follows a chain: the header line, the base line right after it, the manifest reference in that
// line, the resource file, and the decoded manifest. Each link must hold and the session key must
// match at both the base and the manifest, otherwise the result is empty.
std::optional<QwenManagedTitleProjection::SnapshotManifest>
QwenManagedTitleProjection::snapshotManifest(const QList<QByteArray>& rows, const QByteArray& header,
                                             const SessionKey& key, const QString& runtimeRoot)
{
    // The header is found by its exact bytes, at its first occurrence. A header that is the last
    // row has no base line after it and gives nothing.
    const qsizetype headerIndex = rows.indexOf(header);
    if (headerIndex < 0 || headerIndex + 1 >= rows.size())
        return std::nullopt;
    const QByteArray& baseLine = rows.at(headerIndex + 1);
    // Counting by prefix includes bases of other versions: one v1 base and one with another suffix
    // make 2 and are refused. With a count of 1, the subtype test below proves that the single
    // base is the line after the header.
    const auto snapshotRows = std::count_if(rows.cbegin(), rows.cend(), [](const QByteArray& row) {
        const auto envelope = decodeLine<Envelope>(row);
        return envelope && envelope->subtype &&
               envelope->subtype->startsWith(u"managed_session_snapshot_base_");
    });
    if (snapshotRows != 1 || !baseLineShaped(baseLine))
        return std::nullopt;
    // The session ID is compared as text here, not as a UUID, so a difference in letter case alone
    // refuses the row.
    const auto row = decodeLine<Row>(baseLine);
    if (!row || row->type != u"system" || row->subtype != u"managed_session_snapshot_base_v1" ||
        !sameText(row->sessionId, key.sessionId) || !row->managedSessionSnapshot)
        return std::nullopt;
    // Two absent values would pass the sameText test of resourceId and digest, but readResource
    // then refuses the reference, since wellFormed needs both.
    const SnapshotBase& base = *row->managedSessionSnapshot;
    if (base.format != snapshotFormat || !sameKey(base.sessionKey, key) ||
        !sameText(base.manifest.resourceId, base.manifest.digest) || !key.sessionId)
        return std::nullopt;
    const auto bytes =
        readResource(base.manifest, u"managed-local-journal-snapshot"_s, *key.sessionId, runtimeRoot);
    if (!bytes)
        return std::nullopt;
    const auto document = parsed(*bytes);
    // The keys titleRef and sourceRef must be present in the document, although manifestValid
    // accepts a manifest in which they hold no value.
    if (!document || !hasExactlyKeys(*document, {"format", "sessionKey", "pages", "byteLength", "digest",
                                                 "committedSequence", "lastCommitDigest", "lastRecordUuid",
                                                 "resources", "titleRef", "sourceRef"}))
        return std::nullopt;
    std::optional<SnapshotManifest> manifest;
    try {
        manifest = decodeJson<SnapshotManifest>(*document);
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
    if (!manifestValid(*manifest, key))
        return std::nullopt;
    return manifest;
}

} // namespace ferrolune

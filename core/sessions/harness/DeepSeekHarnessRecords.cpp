/*
 * Decodes the harness's projection cache and workspace files, giving nothing or an empty set for
 * bytes it does not recognise. Both go through decodeBytes, which parses the text and fills the
 * record types below by their jsonFields. Rows and Catalog have codings of their own, so that a
 * bad row is lost alone and a long chunk chain is walked in a loop. projection then uses the
 * version numbers of the file, the identity and each row to decide what to copy out.
 */
#include "core/sessions/harness/DeepSeekHarnessRecords.h"

#include "core/json/JsonAccept.h"
#include "core/json/JsonRecord.h"

#include <algorithm>
#include <cmath>

namespace ferrolune {

namespace {

constexpr int chunkLimit = 128;

struct Identity
{
    std::optional<qint64> formatVersion;
    // In milliseconds, like lastPromptAt below; fromMilliseconds converts both.
    std::optional<double> createdAt;
    std::optional<QString> cwd;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("formatVersion", self.formatVersion);
        field("createdAt", self.createdAt);
        field("cwd", self.cwd);
    }
};

// Each row carries its own version, checked in projection apart from the file's. The default of 0
// matches none of the accepted versions.
template <typename Value> struct Row
{
    qint64 ver = 0;
    Value val{};

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("ver", self.ver);
        field("val", self.val);
    }
};

struct ListMetadata
{
    std::optional<bool> blank;
    std::optional<double> lastPromptAt;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("blank", self.blank);
        field("lastPromptAt", self.lastPromptAt);
    }
};

struct Child
{
    std::optional<QString> childId;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("childId", self.childId);
    }
};

// The usable child ids of a sub-agent catalog.
struct Catalog
{
    QStringList childIDs;
};

// The three rows a session list keeps; each one malformed on its own without affecting the others.
struct Rows
{
    // The outer optional is empty for a missing or malformed row, the inner one for a row that
    // names no title.
    std::optional<Row<std::optional<QString>>> title;
    std::optional<Row<ListMetadata>> sessionListMetadata;
    std::optional<Row<Catalog>> subagentCatalog;
};

struct Record
{
    std::optional<Identity> identity;
    std::optional<Rows> rows;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("identity", self.identity);
        field("rows", self.rows);
    }
};

struct CacheFile
{
    qint64 version = 0;
    Record record;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("version", self.version);
        field("record", self.record);
    }
};

// Both levels are optional, so a workspace file without the list gives an empty set.
struct Workspace
{
    struct Global
    {
        std::optional<QList<QString>> archivedSessionIds;

        template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
        {
            field("archivedSessionIds", self.archivedSessionIds);
        }
    };

    std::optional<Global> global;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("global", self.global);
    }
};

// A row that is present but malformed reads as absent, like a missing one.
template <typename Row> std::optional<Row> lenientRow(const Json& rows, std::string_view key)
{
    const Json* member = jsonMember(rows, key);
    if (!member)
        return std::nullopt;
    try {
        // Only a decode error is turned into an absent row; any other exception passes through.
        return decodeJson<Row>(*member);
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
}

std::optional<Instant> fromMilliseconds(const std::optional<double>& milliseconds)
{
    // Zero and negative times count as not recorded. A value of 1700000000000 passes and becomes
    // 1700000000 Unix seconds.
    if (!milliseconds || !std::isfinite(*milliseconds) || !(*milliseconds > 0))
        return std::nullopt;
    return instantFromUnix(*milliseconds / 1000);
}

// Nothing when the bytes are no JSON or not of this shape; judged without throwing for bad text.
template <typename Decoded> std::optional<Decoded> decodeBytes(const QByteArray& bytes)
{
    const std::optional<Json> document =
        tryParseJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!document)
        return std::nullopt;
    try {
        return decodeJson<Decoded>(*document);
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
}

} // namespace

// This coding and the one for Rows have to stand before projection, because a specialization must
// be declared before the first use that would instantiate it. Rows decodes a Catalog, so this one
// comes first.
template <> struct JsonCoding<Catalog>
{
    // The chain nests each chunk inside the one before; it is followed in a loop, so its depth
    // costs no stack. Every chunk must be well formed; the first 128 give children.
    static Catalog decode(const Json& value)
    {
        requireJsonObject(value);
        Catalog catalog;
        int walked = 0;
        for (const Json* chunk = jsonMember(value, "head"); chunk; chunk = jsonMember(*chunk, "previous")) {
            requireJsonObject(*chunk);
            const auto children = optionalField<QList<Child>>(*chunk, "values");
            // The 128th chunk sees walked at 127 and still gives children; the 129th sees 128 and
            // gives none. The values are decoded ahead of this test, so a malformed chunk past the
            // limit still rejects the row. A chunk without values counts too.
            if (walked++ >= chunkLimit || !children)
                continue;
            for (const Child& child : *children) {
                // An entry with a missing or invalid id is dropped alone and its neighbours stay.
                if (child.childId && DeepSeekHarnessRecords::validID(*child.childId))
                    catalog.childIDs.append(*child.childId);
            }
        }
        return catalog;
    }
};

template <> struct JsonCoding<Rows>
{
    static Rows decode(const Json& value)
    {
        // Only a value that is no object throws here; trouble inside a row ends in lenientRow.
        requireJsonObject(value);
        return {lenientRow<Row<std::optional<QString>>>(value, "title"),
                lenientRow<Row<ListMetadata>>(value, "sessionListMetadata"),
                lenientRow<Row<Catalog>>(value, "subagentCatalog")};
    }
};

// The empty test is needed because all_of holds for an empty string. Neither "/" nor "." passes,
// and the session reader relies on this when it builds a cache file name from an id.
bool DeepSeekHarnessRecords::validID(const QString& id)
{
    // Only ASCII passes, so the length in UTF-16 units is the length in UTF-8 bytes.
    return !id.isEmpty() && id.size() <= 256 && std::all_of(id.begin(), id.end(), [](QChar character) {
        return (character >= u'a' && character <= u'z') || (character >= u'A' && character <= u'Z') ||
               (character >= u'0' && character <= u'9') || character == u'-' || character == u'_';
    });
}

std::optional<DeepSeekHarnessProjection> DeepSeekHarnessRecords::projection(const QByteArray& bytes)
{
    const auto decoded = decodeBytes<CacheFile>(bytes);
    if (!decoded)
        return std::nullopt;
    const CacheFile& cache = *decoded;
    const std::optional<Identity>& identity = cache.record.identity;
    const std::optional<Rows>& rows = cache.record.rows;
    DeepSeekHarnessProjection projection;
    // Read before the format check, so a cache of an unknown version still gives its title:
    // version 8 with a title row of version 1 yields the title and nothing else.
    if (rows && rows->title && rows->title->ver == 1)
        projection.title = rows->title->val;
    // A missing identity or format version does not make the format unknown; only a recorded one
    // other than 4 does.
    const bool knownFormat =
        cache.version == 7 && (!identity || !identity->formatVersion || *identity->formatVersion == 4);
    if (!knownFormat)
        return projection;
    if (identity) {
        projection.createdAt = fromMilliseconds(identity->createdAt);
        projection.cwd = identity->cwd;
    }
    if (!rows)
        return projection;
    if (const auto& metadata = rows->sessionListMetadata; metadata && metadata->ver == 1) {
        // A session is taken as blank only when the row says so, since a blank one is left out of
        // the list.
        projection.blank = metadata->val.blank.value_or(false);
        projection.lastPromptAt = fromMilliseconds(metadata->val.lastPromptAt);
    }
    // Both versions are read through the same Catalog shape. Any other leaves childIDs empty, so
    // this cache hides no sub-agent sessions.
    if (const auto& catalog = rows->subagentCatalog; catalog && (catalog->ver == 3 || catalog->ver == 6))
        projection.childIDs = catalog->val.childIDs;
    return projection;
}

QSet<QString> DeepSeekHarnessRecords::archivedSessions(const QByteArray& bytes)
{
    const auto workspace = decodeBytes<Workspace>(bytes);
    QSet<QString> archived;
    if (workspace && workspace->global && workspace->global->archivedSessionIds) {
        // An invalid id is passed over without losing the rest, and repeated ids fall together in
        // the set.
        for (const QString& id : *workspace->global->archivedSessionIds) {
            if (validID(id))
                archived.insert(id);
        }
    }
    return archived;
}

} // namespace ferrolune

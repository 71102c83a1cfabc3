// The rules of the managed-session journal's names and keys, and the search for its newest commit.
#include "core/sessions/QwenManagedTitleProjection.h"
#include "core/sessions/SessionText.h"
#include "hooksupport/Uuid.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using Managed = QwenManagedTitleProjection;

// Up to this bound a double holds every integer exactly; a last sequence above it is refused in
// acceptableCommit.
constexpr qint64 largestExactInteger = 9007199254740991; // 2^53 - 1

// The limit counts UTF-8 bytes, not characters: 200 characters of three bytes each make 600 and
// fail. A missing name fails like an empty one.
bool boundedName(const std::optional<QString>& text)
{
    return text && !text->isEmpty() && text->toUtf8().size() <= 512 &&
           !SessionText::holdsControlOrFormat(*text);
}

// One journal line, parsed once and looked at as an envelope and as a row.
struct Line
{
    std::optional<Managed::Envelope> envelope;
    std::optional<Managed::Row> row;

    // Envelope and row are decoded apart, so a line whose row fails to decode can still show its
    // subtype. The search needs that to refuse a damaged commit line instead of skipping it.
    explicit Line(const QByteArray& bytes)
    {
        Json value;
        try {
            value = parseJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        } catch (const JsonDecodeError&) {
            // Bytes that are not JSON leave both views empty: outside a block the search passes
            // over such a line, inside one it gives up.
            return;
        }
        try {
            envelope = decodeJson<Managed::Envelope>(value);
        } catch (const JsonDecodeError&) {
        }
        try {
            row = decodeJson<Managed::Row>(value);
        } catch (const JsonDecodeError&) {
        }
    }

    std::optional<QString> subtype() const { return envelope ? envelope->subtype : std::nullopt; }
};

bool admitted(const Line& line, const Managed::SessionKey& key)
{
    return line.row && line.row->type == u"system" && Managed::sameUuid(line.row->sessionId, key.sessionId) &&
           line.row->managedSession;
}

// The commit record that opens a block, checked against the bound the caller gives.
bool acceptableCommit(const Managed::Body& body, qint64 after)
{
    // A commit record carries only its range and count. The fields v and sessionKey belong to
    // event rows, so their presence here refuses the record.
    if (body.v || body.sessionKey || !body.firstSequence || !body.lastSequence || !body.eventCount)
        return false;
    const qint64 first = *body.firstSequence;
    const qint64 last = *body.lastSequence;
    const qint64 count = *body.eventCount;
    // The lower bound is exclusive: with after = 10, first = 11 passes and first = 10 does not.
    // Having first <= last settled here is also what makes the unsigned difference below the true
    // distance, as in 11 to 13 with count 3, where 2 == 2.
    if (!(after < first) || first > last || last > largestExactInteger || count < 1 || count > 256)
        return false;
    // Unsigned, so that no difference of two valid 64-bit integers can overflow.
    return static_cast<quint64>(last) - static_cast<quint64>(first) == static_cast<quint64>(count - 1);
}

} // namespace

std::optional<Uuid> QwenManagedTitleProjection::parsedUuid(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QByteArray bytes = text->toUtf8();
    return Uuid::parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// Unparsable or missing text equals nothing, not even another missing value, unlike sameText.
bool QwenManagedTitleProjection::sameUuid(const std::optional<QString>& left,
                                          const std::optional<QString>& right)
{
    const auto parsedLeft = parsedUuid(left);
    return parsedLeft && parsedLeft == parsedUuid(right);
}

// Two absent texts count as equal, one absent text does not. The NFC step lets a precomposed
// accented letter match the same letter followed by its combining mark.
bool QwenManagedTitleProjection::sameText(const std::optional<QString>& left,
                                          const std::optional<QString>& right)
{
    if (!left || !right)
        return !left && !right;
    return *left == *right ||
           left->normalized(QString::NormalizationForm_C) == right->normalized(QString::NormalizationForm_C);
}

// The result may serve as one path component, as in readResource, so separators and the two dot
// names are refused.
bool QwenManagedTitleProjection::singleSegment(const QString& text)
{
    return !text.isEmpty() && text.toUtf8().size() <= 512 && text != u"." && text != u".." &&
           !text.contains(u'/') && !text.contains(u'\\') && !SessionText::holdsControlOrFormat(text);
}

bool QwenManagedTitleProjection::validDigest(const QString& text)
{
    return text.size() == 64 && std::all_of(text.cbegin(), text.cend(), [](QChar character) {
               return (character >= u'0' && character <= u'9') || (character >= u'a' && character <= u'f');
           });
}

bool QwenManagedTitleProjection::validKey(const SessionKey& key)
{
    return key.tenantId && key.workspaceId && key.sessionId && singleSegment(*key.sessionId) &&
           parsedUuid(key.sessionId) && boundedName(key.tenantId) && boundedName(key.workspaceId);
}

// A right key with a missing part cannot match, since validKey has made sure that left has all
// three.
bool QwenManagedTitleProjection::sameKey(const SessionKey& left, const SessionKey& right)
{
    return validKey(left) && sameText(left.tenantId, right.tenantId) &&
           sameText(left.workspaceId, right.workspaceId) && sameUuid(left.sessionId, right.sessionId);
}

// Walks from the newest line to the oldest, so a block is met at its commit record and then
// followed down through its events. Gives the reference, nothing when no block holds session
// metadata, or an empty CommittedReference when the journal contradicts itself.
std::optional<QwenManagedTitleProjection::CommittedReference>
QwenManagedTitleProjection::newestCommittedReference(const QList<QByteArray>& lines, const SessionKey& key,
                                                     qint64 after)
{
    const CommittedReference inconsistent{};
    bool inBlock = false;
    qint64 expected = 0;
    qint64 blockFirst = 0;
    std::optional<CommittedReference> found;

    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const Line line(*it);
        const std::optional<QString> subtype = line.subtype();
        // Read from the envelope before the session is checked, so a commit of another version
        // ends the search whichever session it names.
        if (subtype && subtype->startsWith(u"managed_session_commit_") &&
            *subtype != u"managed_session_commit_v1")
            return inconsistent;
        const bool commitMarked = subtype == u"managed_session_commit_v1";
        if (!admitted(line, key)) {
            // Foreign or unreadable lines may lie between blocks, but not inside one, and not when
            // they are marked as a commit.
            if (!inBlock && !commitMarked)
                continue;
            return inconsistent;
        }
        const Row& row = *line.row;
        const Body& body = *row.managedSession;
        if (row.subtype == u"managed_session_commit_v1") {
            if (inBlock || !acceptableCommit(body, after))
                return inconsistent;
            inBlock = true;
            expected = *body.lastSequence;
            blockFirst = *body.firstSequence;
            found.reset();
            continue;
        }
        if (!inBlock)
            continue;
        // Each event must carry exactly the expected number, so a gap, a repeat or a swapped pair
        // ends the search.
        if (row.subtype != u"managed_session_event_v1" || body.v != 1 || !body.sessionKey ||
            !sameKey(*body.sessionKey, key) || body.sequence != expected)
            return inconsistent;
        // The first match on the way back is the newest in its block, and older ones do not
        // replace it. An unsupported version is remembered as inconsistent, while the rest of the
        // block is still checked.
        if (!found && body.kind == u"domain.committed" && body.payload &&
            body.payload->domain == u"session_metadata")
            found = body.payload->version == 1 ? CommittedReference{body.payload->recordRef} : inconsistent;
        // A match counts only once the whole block has been seen: for 11 to 13 the events 13, 12
        // and 11 must all pass. A block without a match closes here and the search goes on to
        // older ones.
        if (expected == blockFirst) {
            if (found)
                return found;
            inBlock = false;
            continue;
        }
        --expected;
    }
    // The lines ran out before the block's first event was reached.
    if (inBlock)
        return inconsistent;
    return std::nullopt;
}

} // namespace ferrolune

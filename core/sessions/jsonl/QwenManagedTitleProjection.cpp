/*
 * Finds the title of a managed session from the head and tail windows of its journal, without
 * reading all of a large file. read looks for a single acceptable header in the head, lets
 * titleReference choose the reference to the title by the journal's generation, then loads and
 * decodes the resource it points to. No projection at all means that the head shows no managed
 * session, and the caller keeps the log's own title. A projection without a title means that it
 * shows one whose title could not be established. The journal must stay unchanged from the windows
 * to the end, which read checks last.
 */
#include "core/sessions/jsonl/QwenManagedTitleProjection.h"

#include "core/sessions/common/LocalDirectoryFiles.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using Managed = QwenManagedTitleProjection;

// Wider than the one subtype acceptedHeader takes: a header of another version still marks the
// journal as managed, and read then leaves it untitled.
const QString headerPrefix = u"managed_session_header_"_s;
const QString firstGeneration = u"managed-session/1"_s;
const QString secondGeneration = u"managed-session/2"_s;

// A row that does not decode, or has no subtype, counts as not matching.
bool subtypeStarts(const QByteArray& row, const QString& prefix)
{
    const auto envelope = Managed::decodeLine<Managed::Envelope>(row);
    return envelope && envelope->subtype && envelope->subtype->startsWith(prefix);
}

// A header line the head window cut, or that is not yet terminated.
bool unterminatedHeader(const QByteArray& head)
{
    // Without a newline lastIndexOf gives -1, so the whole window is examined.
    const QByteArray rest = head.mid(head.lastIndexOf('\n') + 1);
    // Stateless makes a multi-byte character cut off at the end an error instead of waiting for
    // more bytes. The conversion to QString does the decoding, so hasError is asked after it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(rest);
    return !decoder.hasError() && text.contains(headerPrefix);
}

// The header row's record, when it describes a session this file may be.
std::optional<Managed::Row> acceptedHeader(const QByteArray& line, const QString& file)
{
    const auto row = Managed::decodeLine<Managed::Row>(line);
    if (!row || row->type != u"system" || row->subtype != u"managed_session_header_v1" ||
        !row->managedSession)
        return std::nullopt;
    const Managed::Body& body = *row->managedSession;
    if (body.formatVersion != 1 ||
        (body.minimumReader != firstGeneration && body.minimumReader != secondGeneration) ||
        body.engine != u"managed" || !body.sessionKey || !Managed::validKey(*body.sessionKey))
        return std::nullopt;
    const QString stem = QFileInfo(file).completeBaseName();
    // Both the key and the row itself must name the session the file is named after.
    if (!Managed::sameUuid(stem, body.sessionKey->sessionId) || !Managed::sameUuid(stem, row->sessionId))
        return std::nullopt;
    // From here on managedSession and its sessionKey are known to be present; titleReference and
    // read dereference them unchecked.
    return row;
}

// The reference the title comes from, by the journal's generation; nothing when there is none.
std::optional<Managed::CommittedReference> titleReference(const QList<QByteArray>& headRows,
                                                          const std::optional<QList<QByteArray>>& tailRows,
                                                          const QByteArray& header, const Managed::Row& row,
                                                          const QString& runtimeRoot)
{
    const Managed::SessionKey& key = *row.managedSession->sessionKey;
    if (row.managedSession->minimumReader == firstGeneration) {
        // The tail holds the later rows, so the head is searched only when the tail gives nothing.
        if (tailRows) {
            if (auto found = Managed::newestCommittedReference(*tailRows, key, 0))
                return found;
        }
        return Managed::newestCommittedReference(headRows, key, 0);
    }
    const auto manifest = Managed::snapshotManifest(headRows, header, key, runtimeRoot);
    if (!manifest)
        return std::nullopt;
    if (tailRows) {
        // A newer snapshot beyond the head, or commits only partly seen, leave the title unknown.
        if (std::any_of(tailRows->cbegin(), tailRows->cend(), [](const QByteArray& tailRow) {
                return subtypeStarts(tailRow, u"managed_session_snapshot_base_"_s);
            }))
            return std::nullopt;
        return Managed::newestCommittedReference(*tailRows, key, manifest->committedSequence);
    }
    // Skips the header and the row after it: with the header at index 0, the search starts at row
    // 2. The header came from these rows, so indexOf finds it.
    const qsizetype afterBase = headRows.indexOf(header) + 2;
    if (auto found =
            Managed::newestCommittedReference(headRows.mid(afterBase), key, manifest->committedSequence))
        return found;
    // Without a tail the head covers the whole file, so no later commit was missed and the
    // manifest's own title reference still stands.
    if (!manifest->titleRef)
        return std::nullopt;
    return Managed::CommittedReference{manifest->titleRef};
}

QList<QByteArray> headerRows(const QList<QByteArray>& rows)
{
    QList<QByteArray> headers;
    std::copy_if(rows.cbegin(), rows.cend(), std::back_inserter(headers),
                 [](const QByteArray& row) { return subtypeStarts(row, headerPrefix); });
    return headers;
}

} // namespace

// Makes the same two tests as read, so when it is false, read would find no managed session in
// that head either.
bool QwenManagedTitleProjection::mayHoldHeader(const QByteArray& head)
{
    return unterminatedHeader(head) || !headerRows(completeRows(head, false)).isEmpty();
}

std::optional<QwenManagedTitleProjection::Projection>
QwenManagedTitleProjection::read(const QString& file, const QString& runtimeRoot)
{
    const Windows windows = QwenManagedTitleProjection::windows(file);
    const QList<QByteArray> headRows = completeRows(windows.head, false);
    const QList<QByteArray> headers = headerRows(headRows);

    const Projection untitled{};
    // Tested before the complete rows, where a header still lacking its newline does not appear
    // and the journal would pass for an ordinary log.
    if (unterminatedHeader(windows.head))
        return untitled;
    if (headers.isEmpty())
        return std::nullopt;
    if (headers.size() > 1)
        return untitled;
    const QByteArray& header = headers.first();
    const auto row = acceptedHeader(header, file);
    if (!row)
        return untitled;

    std::optional<QList<QByteArray>> tailRows;
    if (windows.tail) {
        tailRows = completeRows(*windows.tail, true);
        // In a file shorter than two windows the tail overlaps the head and may repeat the same
        // header; only a different one makes the session ambiguous.
        if (std::any_of(tailRows->cbegin(), tailRows->cend(), [&](const QByteArray& tailRow) {
                return tailRow != header && subtypeStarts(tailRow, headerPrefix);
            }))
            return untitled;
    }

    const auto reference = titleReference(headRows, tailRows, header, *row, runtimeRoot);
    if (!reference || !reference->ref)
        return untitled;
    const auto bytes = readResource(*reference->ref, u"managed-session_metadata"_s,
                                    *row->managedSession->sessionKey->sessionId, runtimeRoot);
    if (!bytes)
        return untitled;
    const auto body = decodeLine<TitleBody>(*bytes);
    // Checked after the resource is read, so a title is not paired with a journal that changed in
    // the meantime.
    if (!body || !sameGeneration(file, windows.generation))
        return untitled;
    return Projection{LocalDirectoryFiles::label(body->title)};
}

} // namespace ferrolune

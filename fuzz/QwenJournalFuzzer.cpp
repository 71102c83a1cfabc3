// Feeds arbitrary text to the reading of a Qwen Code managed-session journal window: its lines,
// their records and the search for the newest commit. The first byte says whether the window is
// a tail (its first line dropped) and the sequence commits must start after; the rest is the
// window. The session key is the first line's when that one is a header with a valid key, so
// that the search gets past its first check. Nothing here may throw.
#include "Require.h"
#include "core/sessions/jsonl/QwenManagedTitleProjection.h"

#include <cstddef>
#include <cstdint>

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

using Managed = QwenManagedTitleProjection;

Managed::SessionKey keyOf(const QList<QByteArray>& rows)
{
    if (!rows.isEmpty()) {
        const auto row = Managed::decodeLine<Managed::Row>(rows.first());
        if (row && row->managedSession && row->managedSession->sessionKey &&
            Managed::validKey(*row->managedSession->sessionKey))
            return *row->managedSession->sessionKey;
    }
    return {u"local"_s, u"/work/app"_s, u"7f0c4c52-2d3e-4c55-9a8e-3c1f5b0e2a61"_s};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray window(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const bool tail = (data[0] & 1) != 0;
    const qint64 after = data[0] >> 1;
    const QList<QByteArray> rows = Managed::completeRows(window, tail);
    for (const QByteArray& row : rows) {
        require(!row.contains('\n'));
        (void)Managed::decodeLine<Managed::SnapshotManifest>(row);
        (void)Managed::decodeLine<Managed::TitleBody>(row);
    }
    (void)Managed::newestCommittedReference(rows, keyOf(rows), after);
    return 0;
}

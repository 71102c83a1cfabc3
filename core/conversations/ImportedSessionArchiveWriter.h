#pragma once

#include "core/conversations/ImportedArchiveKeptMembers.h"
#include "core/conversations/ImportedSessionArchive.h"

#include <QByteArray>
#include <optional>

namespace ferrolune {

// Writes imported-conversations.json straight from the archive's values, keys sorted, with what
// `kept` holds of each object put back as the file had it, so that a save holds its output and
// at most one message's text twice. Indented when that fits within `maximumBytes`, otherwise
// compact: what was read is then written back in no more bytes than the file took (kept members
// as they were, numbers in their shortest form), so an archive that was accepted stays savable.
class ImportedSessionArchiveWriter final
{
public:
    ImportedSessionArchiveWriter() = delete;

    // The form a text takes and its size in bytes.
    struct Layout
    {
        int indent = 2;
        qsizetype size = 0;
    };

    // The form of the text within `maximumBytes`, measured without building it: nothing when even
    // the compact text would pass it.
    static std::optional<Layout> layout(const ImportedSessionArchive& archive,
                                        const ImportedArchiveKeptMembers& kept, qsizetype maximumBytes);
    // The text in `layout`, which layout() gave for the same archive and members.
    static QByteArray write(const ImportedSessionArchive& archive, const ImportedArchiveKeptMembers& kept,
                            Layout layout);
    // Both in one: nothing when even the compact text would pass `maximumBytes`, so a text past the
    // limit is never held.
    static std::optional<QByteArray> write(const ImportedSessionArchive& archive,
                                           const ImportedArchiveKeptMembers& kept, qsizetype maximumBytes);
};

} // namespace ferrolune

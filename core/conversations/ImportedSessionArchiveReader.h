#pragma once

#include "core/conversations/ImportedArchiveKeptMembers.h"
#include "core/conversations/ImportedSessionArchive.h"

#include <QByteArrayView>

namespace ferrolune {

// Decodes imported-conversations.json in one pass that holds no more than the archive's limits
// allow: past a limit it only checks the rest of the text, each session's steps and artifacts are
// held as the text the file gave them, and what a later version may have added as the text of the
// members of each object.
class ImportedSessionArchiveReader final
{
public:
    ImportedSessionArchiveReader() = delete;

    // Throws ImportedSessionRepositoryError: invalidArchive for text that is not an archive,
    // unsupportedVersion, then limitExceeded when the sessions or their messages pass a limit.
    // The sessions are not validated. What the values leave out goes to `kept` when given.
    static ImportedSessionArchive decode(QByteArrayView bytes, ImportedArchiveKeptMembers* kept = nullptr);
};

} // namespace ferrolune

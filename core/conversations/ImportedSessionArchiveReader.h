#pragma once

#include "core/conversations/ImportedSessionArchive.h"

#include <QByteArrayView>

namespace ferrolune {

// Decodes imported-conversations.json in one pass that holds no more than the archive's limits
// allow: past a limit it only checks the rest of the text, and each session's steps and artifacts
// are held as their compact text.
class ImportedSessionArchiveReader final
{
public:
    ImportedSessionArchiveReader() = delete;

    // Throws ImportedSessionRepositoryError: invalidArchive for text that is not an archive,
    // unsupportedVersion, then limitExceeded when the sessions or their messages pass a limit.
    // The sessions are not validated.
    static ImportedSessionArchive decode(QByteArrayView bytes);
};

} // namespace ferrolune

#pragma once

#include "core/conversations/ImportedConversationBatch.h"
#include "core/conversations/ImportedSessionArchive.h"

#include <optional>

namespace ferrolune {

// Reads, merges and writes imported-conversations.json; every failure leaves the file as it was.
class ImportedSessionRepositoryInterface
{
public:
    virtual ~ImportedSessionRepositoryInterface() = default;

    // Nothing when the file does not exist; throws when it cannot be read, is too large or
    // fails validation.
    [[nodiscard]] virtual std::optional<ImportedSessionArchive> load() const = 0;
    // The archive this copy and the file on disk hold with the batch merged in; writes nothing.
    // Throws ImportedSessionRepositoryError.
    [[nodiscard]] virtual ImportedSessionArchive merging(const ImportedConversationBatch& batch,
                                                         bool showingDemoData) const = 0;
    // Writes the archive united with what this copy and the file on disk hold, and returns what
    // it wrote; throws, the file left as it was.
    virtual ImportedSessionArchive save(const ImportedSessionArchive& archive) = 0;
    // As save(archive), for a caller whose `listed` holds this copy's sessions as the last load or
    // save gave them: the call may take that list and the archive over while it writes, so that no
    // value is held twice, and puts this copy's sessions back in `listed`, also when it throws.
    virtual ImportedSessionArchive saveListed(ImportedSessionArchive archive, QList<AgentSession>& listed)
    {
        ImportedSessionArchive written = save(archive);
        listed = written.sessions;
        return written;
    }

protected:
    ImportedSessionRepositoryInterface() = default;
    ImportedSessionRepositoryInterface(const ImportedSessionRepositoryInterface&) = default;
    ImportedSessionRepositoryInterface& operator=(const ImportedSessionRepositoryInterface&) = default;
};

} // namespace ferrolune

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
    // The archive on disk with the batch merged in; writes nothing. Throws
    // ImportedSessionRepositoryError.
    [[nodiscard]] virtual ImportedSessionArchive merging(const ImportedConversationBatch& batch,
                                                         bool showingDemoData) const = 0;
    virtual void save(const ImportedSessionArchive& archive) = 0;

protected:
    ImportedSessionRepositoryInterface() = default;
    ImportedSessionRepositoryInterface(const ImportedSessionRepositoryInterface&) = default;
    ImportedSessionRepositoryInterface& operator=(const ImportedSessionRepositoryInterface&) = default;
};

} // namespace ferrolune

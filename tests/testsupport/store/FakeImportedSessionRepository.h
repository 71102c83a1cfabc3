#pragma once

#include "core/conversations/ImportedSessionRepositoryError.h"
#include "core/conversations/ImportedSessionRepositoryInterface.h"

#include <memory>

namespace ferrolune {

// What loading imported-conversations.json gives: nothing (no file), an archive, or an error.
struct ImportedLoad
{
    std::optional<ImportedSessionArchive> archive;
    bool unreadable = false;
    bool unwritable = false;
    int saves = 0;
};

// An imported-session repository whose file content the test decides.
class FakeImportedSessionRepository final : public ImportedSessionRepositoryInterface
{
public:
    explicit FakeImportedSessionRepository(std::shared_ptr<ImportedLoad> load) : m_load(std::move(load)) {}

    std::optional<ImportedSessionArchive> load() const override
    {
        if (m_load->unreadable)
            throw ImportedSessionRepositoryError(ImportedSessionRepositoryError::Case::invalidArchive);
        return m_load->archive;
    }
    ImportedSessionArchive merging(const ImportedConversationBatch& batch,
                                   bool showingDemoData) const override
    {
        ImportedSessionArchive archive = m_load->archive.value_or(ImportedSessionArchive{});
        archive.sessions.append(batch.sessions);
        archive.showingDemoData = showingDemoData;
        return archive;
    }
    ImportedSessionArchive save(const ImportedSessionArchive& archive) override
    {
        if (m_load->unwritable)
            throw ImportedSessionRepositoryError(ImportedSessionRepositoryError::Case::invalidArchive);
        m_load->archive = archive;
        ++m_load->saves;
        return archive;
    }

private:
    std::shared_ptr<ImportedLoad> m_load;
};

} // namespace ferrolune

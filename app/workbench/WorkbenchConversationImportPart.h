#pragma once

#include "app/workbench/ConversationImportIntents.h"
#include "app/workbench/WorkbenchPart.h"

namespace ferrolune {

// The conversation import's part: the followed file's card and the import that the connections
// pages share.
class WorkbenchConversationImportPart final : public WorkbenchPart, public ConversationImportIntents
{
public:
    using WorkbenchPart::WorkbenchPart;

    void build(WorkbenchState& state) const override;

    void enterConnections() override;
    void leaveConnections() override;
    void selectConversationFile(const QString& path, ConversationImportFormat format) override;
    std::optional<QString> importConversations(const ImportedConversationBatch& batch) override;
    void refreshConversationFile() override;
    void previewConversationFileAgain() override;
    void confirmConversationFile() override;
    void cancelConversationFileReading() override;
    void disconnectConversationFile() override;

private:
    // The connections pages on screen; their shared import is dropped when the last one leaves.
    int m_connectionsHosts = 0;
};

} // namespace ferrolune

#include "app/store/CodexHistory.h"

#include "app/store/Publish.h"

namespace ferrolune {

CodexHistory::CodexHistory(StoreContext& context, QObject* parent) : QObject(parent), m_context(context) {}

void CodexHistory::setCodexHistoryLoadingSessionID(std::optional<QString> id)
{
    publish(this, m_loadingSessionID, std::move(id), &CodexHistory::codexHistoryLoadingSessionIDChanged);
}

} // namespace ferrolune

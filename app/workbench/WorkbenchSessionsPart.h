/*
 * Joins the shared part base to the sessions page's intents: those other pages also need go to the
 * base's helpers, the rest to this part's own code. The watch counts link the intents to build(),
 * since they decide which sessions have their facts gathered.
 */
#pragma once

#include "app/workbench/SessionsIntents.h"
#include "app/workbench/WorkbenchPart.h"

#include <QHash>

namespace ferrolune {

// The sessions page's part: the session list, the details of the watched sessions and their
// intents.
class WorkbenchSessionsPart final : public WorkbenchPart, public SessionsIntents
{
public:
    using WorkbenchPart::WorkbenchPart;

    void build(WorkbenchState& state) const override;

    void setSearch(const QString& search) override;
    void setSessionFilter(const QString& filter) override;
    void setSelectedSessionID(const std::optional<QString>& id) override;
    void showConnections() override { showConnectionsPage(); }
    void openSourceAgent(const AgentSession& session) override { openSourceOf(session); }
    void copySourceTitle(const AgentSession& session) override;
    void openRecord(const QString& recordID) override { openRecordWithID(recordID); }
    void saveForLater(const AgentSession& session) override;
    void loadCodexHistory(const QString& sessionID) override;
    void openPopout(const AgentSession& session) override { openPopoutOf(session); }
    // Each call needs a matching unwatchSession() with the same ID, or the session's facts go on
    // being gathered at every build.
    void watchSession(const QString& sessionID) override;
    void unwatchSession(const QString& sessionID) override;

private:
    WorkbenchSessionsState sessionsState() const;
    // Takes the list built just before instead of reading the store's again.
    WorkbenchDetailState detailState(const WorkbenchSessionsState& sessions) const;

    // Number of watchers by session ID; an entry exists only while its count is at least 1.
    QHash<QString, int> m_watched;
};

} // namespace ferrolune

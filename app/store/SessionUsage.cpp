#include "app/store/CodexConnection.h"
#include "app/store/CodexLiveActivity.h"
#include "app/store/SessionSources.h"
#include "core/demo/DemoFixtures.h"
#include "core/localization/LuneL.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

// The usage list and the derived views of the session list.

void SessionSources::rebuildUsage()
{
    const ObservationState& observation = m_uses.observation;
    if (!observation.usageEnabled || observation.suspended) {
        setUsage({});
        return;
    }
    if (m_showingDemoData) {
        setUsage(DemoFixtures::usage(m_clock.now()));
        return;
    }
    QList<UsageSnapshot> usage;
    if (std::optional<UsageSnapshot> codex = codexUsageEntry())
        usage.append(std::move(*codex));
    usage.append(m_uses.accountUsageController.snapshots());
    if (std::optional<UsageSnapshot> hook = m_uses.officialHookController.usageSnapshot())
        usage.append(std::move(*hook));
    setUsage(std::move(usage));
}

std::optional<UsageSnapshot> SessionSources::codexUsageEntry() const
{
    if (!m_uses.codex.codexIsConnected())
        return std::nullopt;
    std::optional<UsageSnapshot> entry = m_uses.codex.archiveUsage();
    const std::optional<TokenUsageHistory> history = m_uses.codexUsageHistoryController.snapshot();
    if (!history)
        return entry;
    if (!entry) {
        entry = UsageSnapshot{
            AgentProvider::codex, LuneL(u"Codex 本机记录"_s), {}, std::nullopt, {}, history->updatedAt, false,
            std::nullopt};
    }
    entry->tokenHistory = history;
    // Cached input is part of the input tokens: not added again.
    entry->dailyTokens = history->days.isEmpty()
                             ? std::nullopt
                             : std::optional<std::int64_t>(history->days.last().totalTokens());
    entry->dailyHistory.clear();
    for (const DailyTokenUsage& day : history->days)
        entry->dailyHistory.append(day.totalTokens());
    return entry;
}

void SessionSources::refreshVisibleData()
{
    setSessions(m_showingDemoData ? DemoFixtures::sessions(m_clock.now()) : personalSessions());
    rebuildUsage();
    setSearch(QString());
    setSessionFilter(u"全部"_s);
    selectFirstSession();
    Q_EMIT selectionSettled();
    Q_EMIT visibleDataRefreshed();
}

void SessionSources::followLanguage()
{
    if (!m_showingDemoData)
        return;
    setSessions(DemoFixtures::sessions(m_clock.now()));
    rebuildUsage();
}

QList<AgentSession> SessionSources::filteredSessions() const
{
    enum class Filter
    {
        all,
        attention,
        running,
        none
    };
    const Filter filter = m_sessionFilter == u"全部"_s     ? Filter::all
                          : m_sessionFilter == u"需关注"_s ? Filter::attention
                          : m_sessionFilter == u"进行中"_s ? Filter::running
                                                           : Filter::none;
    QList<AgentSession> shown;
    if (filter == Filter::none)
        return shown;
    for (const AgentSession& session : m_sessions) {
        if (filter == Filter::attention && !needsAttention(session.phase))
            continue;
        if (filter == Filter::running && session.phase != SessionPhase::running)
            continue;
        if (!m_search.isEmpty()) {
            const QString text = session.title + u' ' + session.projectName + u' ' + session.provider.name();
            if (!text.contains(m_search, Qt::CaseInsensitive))
                continue;
        }
        shown.append(session);
    }
    return shown;
}

void SessionSources::showSession(const QString& id)
{
    setSearch({});
    setSessionFilter(u"全部"_s);
    setSelectedSessionID(id);
    ++m_sessionShowings;
    Q_EMIT derivedStateChanged();
    Q_EMIT selectionSettled();
}

std::optional<AgentSession> SessionSources::selectedSession() const
{
    if (!m_selectedSessionID)
        return std::nullopt;
    for (const AgentSession& session : m_sessions) {
        if (session.id == *m_selectedSessionID)
            return session;
    }
    return std::nullopt;
}

} // namespace ferrolune

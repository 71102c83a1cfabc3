// The reads of AgentHookObservation: what its owner publishes after each ingestion.
#include "core/hooks/AgentHookObservation.h"
#include "core/localization/LuneL.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {
QString windowLabel(AgentHookRateWindow::Name name)
{
    switch (name) {
    case AgentHookRateWindow::Name::fiveHour:
        return LuneL(u"5 小时窗口"_s);
    case AgentHookRateWindow::Name::sevenDay:
        return LuneL(u"7 天窗口"_s);
    case AgentHookRateWindow::Name::spendLimit:
        break;
    }
    return LuneL(u"网关消费限额"_s);
}
} // namespace

bool AgentHookObservation::readable(Instant now) const
{
    // A disabled reducer, or a clock behind the last one recorded, makes each read come back empty
    // instead of judging ages against a wrong time. Equality passes: with m_lastClock at 1000, a
    // read at 1000 works and one at 999 does not.
    return m_enabled && !(now < m_lastClock);
}

std::vector<AgentHookSessionObservation> AgentHookObservation::observations(Instant now) const
{
    std::vector<AgentHookSessionObservation> result;
    if (!readable(now))
        return result;
    result.reserve(m_sessions.size());
    // The map is ordered by key, and the key is the observation's id.
    for (const auto& [key, session] : m_sessions)
        result.push_back(session.observation(m_provider, m_generation, key, now));
    return result;
}

std::vector<AgentHookSessionObservation> AgentHookObservation::completionObservations(Instant now) const
{
    std::vector<AgentHookSessionObservation> result;
    if (!readable(now))
        return result;
    for (const auto& [turn, observation] : m_recentCompletions) {
        // Stored completions are returned unchanged; only their freshness is judged at now.
        if (observation.isFresh(now))
            result.push_back(observation);
    }
    return result;
}

std::vector<AgentHookQuotaObservation> AgentHookObservation::quotaSamples(Instant now) const
{
    std::vector<AgentHookQuotaObservation> result;
    if (!readable(now))
        return result;
    for (const auto& [id, stored] : m_quota) {
        // A sample exactly 300 seconds old still counts: received at 1000, it is kept at 1300 and
        // skipped at 1301. One received after now is skipped too.
        if (stored.receivedAt > now || now - stored.receivedAt > quotaLifetime)
            continue;
        AgentHookQuotaObservation sample = stored;
        // Trimming happens on the copy, so the stored sample keeps its windows. A window that
        // resets exactly at now is already over.
        std::erase_if(sample.windows,
                      [&](const AgentHookRateWindow& window) { return !(window.resetsAt > now); });
        if (!sample.windows.empty())
            result.push_back(std::move(sample));
    }
    return result;
}

std::optional<UsageSnapshot> AgentHookObservation::usageSnapshot(const std::string& id, Instant now) const
{
    if (m_provider != AgentHookProvider::claude)
        return std::nullopt;
    // Searching the filtered samples applies the same age and reset rules here, so a snapshot that
    // is returned has at least one window.
    const auto samples = quotaSamples(now);
    const auto sample =
        std::find_if(samples.begin(), samples.end(),
                     [&](const AgentHookQuotaObservation& candidate) { return candidate.id == id; });
    if (sample == samples.end())
        return std::nullopt;
    UsageSnapshot snapshot;
    snapshot.provider = AgentProvider::claude;
    snapshot.accountLabel = LuneL(u"Claude 状态栏观测"_s);
    for (const AgentHookRateWindow& window : sample->windows) {
        QuotaWindow quota;
        quota.id = u"claude-hook-"_s + QString::fromUtf8(rawValue(window.name));
        quota.label = windowLabel(window.name);
        quota.usedPercent = window.usedPercentage;
        quota.resetsAt = window.resetsAt;
        snapshot.windows.append(std::move(quota));
    }
    // The time of receipt, not now, so repeated reads do not make an old sample look new.
    snapshot.updatedAt = sample->receivedAt;
    return snapshot;
}

std::map<std::string, SessionPhase>
AgentHookObservation::phasesForVerifiedDirectoryAliases(const std::map<std::string, std::string>& aliases,
                                                        Instant now) const
{
    std::map<std::string, SessionPhase> phases;
    for (const AgentHookSessionObservation& observation : observations(now)) {
        const auto alias = aliases.find(observation.id);
        if (alias == aliases.end() || alias->second.empty())
            continue;
        // Two sessions claiming one directory session with different phases: neither can be trusted.
        const auto [entry, inserted] = phases.try_emplace(alias->second, observation.phase);
        // Unknown is sticky: phases running, failed, running for one alias end as unknown, because
        // the third differs from the unknown already stored. Expired sessions take part as well,
        // and since they read as unknown, one of them also hides a running session under the same
        // alias.
        if (!inserted && entry->second != observation.phase)
            entry->second = SessionPhase::unknown;
    }
    return phases;
}

} // namespace ferrolune

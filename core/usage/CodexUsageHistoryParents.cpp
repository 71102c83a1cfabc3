#include "core/model/Cancelled.h"
#include "core/usage/CodexUsageHistoryReader.h"
#include "hooksupport/FileDescriptor.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sys/stat.h>

namespace ferrolune {

// A fork starts its file with a copy of its parent's history, stamped with the fork's instant.
// When the parent's file was last written before the window, discovery never tracks it and the
// copy would count again as the fork's own use: the parent is then found by its identifier in
// its file name and only its token records before the window and the fork are read.

void CodexUsageHistoryReader::lookUpParents(Instant windowStart, const Budget& budget,
                                            const std::stop_token& stop)
{
    const bool anyFork = std::any_of(m_files.begin(), m_files.end(),
                                     [](const auto& entry) { return entry.second.parent.has_value(); });
    if (!anyFork && m_parentLookups.empty())
        return;
    std::set<std::string> tracked;
    for (const auto& [key, state] : m_files)
        tracked.insert(state.thread);
    // The latest fork of each untracked parent: the copies of earlier forks are a part of its.
    std::map<std::string, Instant> wanted;
    for (const auto& [key, state] : m_files) {
        if (!state.identityVerified || !state.parent || !state.created || *state.parent == state.thread ||
            tracked.contains(*state.parent))
            continue;
        const auto [entry, added] = wanted.try_emplace(*state.parent, *state.created);
        if (!added)
            entry->second = std::max(entry->second, *state.created);
    }
    std::erase_if(m_parentLookups, [&](const auto& entry) { return !wanted.contains(entry.first); });
    std::erase_if(m_untrackedParents, [&](const auto& entry) { return !wanted.contains(entry.first); });
    std::erase_if(wanted, [&](const auto& entry) {
        const auto done = m_parentLookups.find(entry.first);
        return done != m_parentLookups.end() && done->second.windowStart == windowStart &&
               done->second.forked >= entry.second;
    });
    if (wanted.empty())
        return;

    // One walk over every rollout file, whatever its age, within the limits of discovery.
    CodexRolloutDiscovery walk(m_home, -INFINITY, maxFiles);
    int entriesLeft = 2 * CodexRolloutDiscovery::entriesPerRoot;
    walk.walk(INFINITY, entriesLeft, stop, [](const std::string&) { return std::string(); });
    std::map<std::string, std::string> found;
    for (const RolloutCandidate& candidate : walk.candidates()) {
        std::string thread = threadOfPath(candidate.path);
        if (wanted.contains(thread))
            found.try_emplace(std::move(thread), candidate.relative);
    }
    m_memo.reset();
    for (const auto& [parent, forked] : wanted) {
        m_untrackedParents.erase(parent);
        // Without its file the copy counts as before.
        if (const auto file = found.find(parent); file != found.end()) {
            TokenAggregation::ParentHistory history;
            readParent(file->second, windowStart, forked, budget, history, stop);
            m_untrackedParents[parent] = std::move(history);
        }
        // Noted once read, so that a cancelled read is tried again.
        m_parentLookups[parent] = ParentLookup{windowStart, forked};
    }
}

void CodexUsageHistoryReader::readParent(const std::string& relative, Instant windowStart, Instant forked,
                                         const Budget& budget, TokenAggregation::ParentHistory& into,
                                         const std::stop_token& stop)
{
    const FileDescriptor file(openBelow(m_homeDescriptor, relative));
    struct stat info
    {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    const std::int64_t size = std::max<std::int64_t>(info.st_size, 0);
    TokenFileState scratch;
    for (std::int64_t low = 0; low < size;) {
        const std::int64_t high = std::min(low + budget.chunk, size);
        readRange(file.get(), low, high, windowStart, scratch, stop);
        low = high;
        for (const TokenEvent& event : scratch.events) {
            // Records are written in time order: the rest came after the fork or the window.
            if (!(event.date < windowStart) || event.date > forked)
                return;
            if (into.totals.size() + into.responses.size() >= maxEventsPerFile)
                return;
            if (event.response())
                into.responses.push_back(event.response());
            else
                into.totals.push_back(event.cumulative);
        }
        scratch.events.clear();
    }
}

} // namespace ferrolune

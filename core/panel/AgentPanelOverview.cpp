/*
 * Joins agent inputs, quota snapshots and live tasks on their provider to build the top panel's
 * rows. `make` picks one input per agent, `row` turns it into a row or nothing, and the finished
 * rows are sorted last. Quota data goes through `newestQuota`, which passes each window to
 * `knownWindow` to strip or reject its values before they reach a row. A row that has no quota to
 * show still carries a fallback text saying why.
 */
#include "core/panel/AgentPanelOverview.h"

#include "core/localization/LuneL.h"
#include "core/model/FutureTolerance.h"
#include "core/usage/AccountUsageEndpoints.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

// Weaker than `passesGate`: a paused input is still selectable, so it claims its agent in `make`
// and keeps a later input for the same agent from giving a row.
bool isSelectable(const AgentPanelInput& input)
{
    return input.connection.isEnabled || input.runtimeEnabled || input.quotaEnabled || input.imported;
}

// `connection.isEnabled` is not required here, so runtime reading alone can carry a row;
// `connectionLabel` therefore has to handle a connection that is not enabled.
bool passesGate(const AgentPanelInput& input)
{
    return !input.connection.isPaused && input.runtimeEnabled && !input.runtimePaused && !input.runtimeIssue;
}

QString connectionLabel(const LocalAgentConnection& connection)
{
    // Tested before the error, so a connection that is off never reports one.
    if (!connection.isEnabled)
        return LuneL(u"已启用状态连接"_s);
    return connection.error ? LuneL(u"连接暂不可用"_s) : connection.statusLabel();
}

std::optional<UsageSnapshot> newestQuota(const QList<UsageSnapshot>& usage, const AgentProvider& provider,
                                         Instant now)
{
    // Points into `usage`, so that only the winning snapshot is copied further down.
    const UsageSnapshot* newest = nullptr;
    for (const UsageSnapshot& snapshot : usage) {
        if (snapshot.isDemo || snapshot.provider != provider)
            continue;
        // The comparison is strict: of two snapshots with the same time, the one earlier in the
        // list stays.
        if (!newest || snapshot.updatedAt > newest->updatedAt)
            newest = &snapshot;
    }
    // Only the winner's time is checked. A newest snapshot dated beyond `now` plus the tolerance
    // gives no quota at all; an older one does not step in for it.
    if (!newest || !std::isfinite(newest->updatedAt) || !(newest->updatedAt <= now + futureTolerance))
        return std::nullopt;
    // The copy keeps the snapshot's other fields while its windows are refilled with just the
    // displayable ones, in their original order.
    UsageSnapshot shown = *newest;
    shown.windows.clear();
    for (const QuotaWindow& window : newest->windows) {
        if (auto known = AgentPanelOverview::knownWindow(window))
            shown.windows.append(std::move(*known));
    }
    if (shown.windows.isEmpty())
        return std::nullopt;
    return shown;
}

std::optional<AgentPanelOverview> row(const AgentPanelInput& input, const QList<UsageSnapshot>& usage,
                                      const QList<LiveTaskDetail>& tasks, Instant now)
{
    if (!passesGate(input))
        return std::nullopt;
    const AgentProvider& provider = input.connection.provider;
    // Tasks waiting for the user or for approval are not counted, so an agent that has nothing but
    // those gets no row.
    const auto count = std::count_if(tasks.cbegin(), tasks.cend(), [&](const LiveTaskDetail& task) {
        return task.provider == provider && task.phase == SessionPhase::running;
    });
    if (count == 0)
        return std::nullopt;

    AgentPanelOverview overview;
    overview.provider = provider;
    overview.connectionLabel = connectionLabel(input.connection);
    overview.activeCount = static_cast<int>(count);
    overview.activityLabel = LuneL(u"{0} 项进行中"_s, overview.activeCount);
    bool readsQuota = false;
    // The order of the branches ranks the reasons, and the first that applies is the one shown: an
    // agent whose quota is both unsupported and paused reads as unsupported.
    if (const auto unread = AccountUsageEndpoints::unreadNotice(provider)) {
        overview.quotaFallback = *unread;
    } else if (!input.quotaSupported) {
        overview.quotaFallback = LuneL(u"额度未接入"_s);
    } else if (!input.quotaEnabled) {
        overview.quotaFallback = LuneL(u"额度未启用"_s);
    } else if (input.quotaPaused) {
        overview.quotaFallback = LuneL(u"额度读取已暂停"_s);
    } else if (input.quotaIssue) {
        overview.quotaFallback = LuneL(u"额度读取失败"_s);
    } else {
        // Filled in even when a snapshot turns up below, since it is not yet known here whether
        // one will. Only this branch sets `readsQuota`, so with quota paused or failing an older
        // snapshot in `usage` stays hidden.
        overview.quotaFallback = input.quotaRefreshing ? LuneL(u"正在读取额度"_s) : LuneL(u"额度尚未获取"_s);
        readsQuota = true;
    }
    if (readsQuota) {
        overview.quota = newestQuota(usage, provider, now);
        // Independent of the quota: a balance can be shown while `quota` is empty. One that
        // belongs to another agent or is not valid at `now` is left out.
        if (input.balance && input.balance->provider.rawValue() == provider.rawValue() &&
            input.balance->isValid(now))
            overview.balance = input.balance;
    }
    return overview;
}

// Agents outside the fixed list all share the largest position, so they sort behind the listed
// ones and tie among themselves; the comparison in `make` then separates them by identifier.
qsizetype position(const AgentProvider& provider)
{
    const qsizetype index = AgentProvider::allCases().indexOf(provider);
    return index < 0 ? std::numeric_limits<qsizetype>::max() : index;
}

} // namespace

QList<AgentPanelOverview> AgentPanelOverview::make(const QList<AgentPanelInput>& inputs,
                                                   const QList<UsageSnapshot>& usage,
                                                   const QList<LiveTaskDetail>& tasks, Instant now)
{
    QList<AgentPanelOverview> rows;
    QSet<AgentProvider> claimed;
    for (const AgentPanelInput& input : inputs) {
        // Only a selectable input claims its agent, whether or not it then yields a row.
        if (!isSelectable(input) || claimed.contains(input.connection.provider))
            continue;
        claimed.insert(input.connection.provider);
        if (auto overview = row(input, usage, tasks, now))
            rows.append(std::move(*overview));
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const AgentPanelOverview& left, const AgentPanelOverview& right) {
                         const qsizetype leftPosition = position(left.provider);
                         const qsizetype rightPosition = position(right.provider);
                         if (leftPosition != rightPosition)
                             return leftPosition < rightPosition;
                         return left.provider.rawValue() < right.provider.rawValue();
                     });
    return rows;
}

// Works on its own copy of the window. Example: 120 percent used, 5 remaining of 10 with a unit
// loses the percentage but is kept for its amount; without the unit the amount goes too, and
// nothing is returned.
std::optional<QuotaWindow> AgentPanelOverview::knownWindow(QuotaWindow window)
{
    // Both ends are valid: 0 and 100 stay. A bad percentage costs only itself, as the window may
    // still be shown by its amount.
    if (window.usedPercent &&
        !(std::isfinite(*window.usedPercent) && *window.usedPercent >= 0 && *window.usedPercent <= 100))
        window.usedPercent.reset();
    if (window.remainingAmount && !(std::isfinite(*window.remainingAmount) && *window.remainingAmount >= 0))
        window.remainingAmount.reset();
    // An amount means nothing without its unit, and a unit of blanks counts as none.
    if (!window.amountUnit || window.amountUnit->trimmed().isEmpty())
        window.remainingAmount.reset();
    // Unlike the two values above, a total that is not finite discards the whole window.
    if (window.totalAmount && !std::isfinite(*window.totalAmount))
        return std::nullopt;
    // From here on a remaining amount is finite, not negative and has a unit. A total below it
    // contradicts it, such as 3 in total with 5 remaining; this also catches negative totals.
    if (window.remainingAmount) {
        if (window.totalAmount && *window.totalAmount < *window.remainingAmount)
            return std::nullopt;
        return window;
    }
    // Without a remaining amount the percentage must carry the window: a total of 10 alone is not
    // enough.
    if ((window.totalAmount && *window.totalAmount < 0) || !window.usedPercent)
        return std::nullopt;
    return window;
}

} // namespace ferrolune

#include "app/usage/UsageEmptyStates.h"

#include "core/localization/LuneL.h"
#include "core/usage/AccountUsageEndpoints.h"

#include <algorithm>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

struct Row
{
    UsageTab tab;
    UsageEmptyCause cause;
    const char16_t* detail;
};

constexpr const char16_t* pausedDetail = u"用量观察已暂停，在功能设置开启用量后可读取。";

// Every state an empty tab can be in, and the words of its detail.
constexpr Row table[] = {
    {UsageTab::quota, UsageEmptyCause::paused, pausedDetail},
    {UsageTab::quota, UsageEmptyCause::reading, u"正在读取账户用量"},
    {UsageTab::quota, UsageEmptyCause::failed, u"额度读取失败，原因见上方。"},
    {UsageTab::quota, UsageEmptyCause::waiting, u"来源暂未提供可用额度"},
    {UsageTab::quota, UsageEmptyCause::unsupported, u"此来源暂未支持账户额度。"},
    {UsageTab::quota, UsageEmptyCause::noQuotaConnected,
     u"已连接的来源都未接入额度；仅支持目录的来源不会显示额度，这不代表连接失败。"},
    {UsageTab::quota, UsageEmptyCause::notConnected, u"连接来源后，查看它提供的额度"},
    {UsageTab::trend, UsageEmptyCause::paused, pausedDetail},
    {UsageTab::trend, UsageEmptyCause::reading, u"正在读取 Codex 的用量记录"},
    {UsageTab::trend, UsageEmptyCause::failed, u"用量记录读取失败，原因见上方。"},
    {UsageTab::trend, UsageEmptyCause::waiting, u"此来源还未提供用量记录"},
    // The trend is Codex's token history: other connected agents do not feed it.
    {UsageTab::trend, UsageEmptyCause::notConnected,
     u"Token 趋势来自 Codex 的用量记录，连接 Codex 后即可查看"},
};

UsageEmptyCause trendCause(const UsageIntents::State& state)
{
    if (state.codexIsRefreshing || (state.codexIsConnected && state.historyBytesLeft > 0))
        return UsageEmptyCause::reading;
    if (state.codexConnectionError || (state.codexIsConnected && state.historyError))
        return UsageEmptyCause::failed;
    return state.codexIsConnected ? UsageEmptyCause::waiting : UsageEmptyCause::notConnected;
}

UsageEmptyCause quotaCause(const UsageIntents::State& state)
{
    bool reading = state.codexIsRefreshing;
    bool failed = state.codexConnectionError.has_value();
    bool waiting = state.codexIsConnected || state.claudeQuotaEnabled;
    bool unsupported = false;
    for (auto it = state.accountUsageStates.cbegin(); it != state.accountUsageStates.cend(); ++it) {
        if (!it->enabled)
            continue;
        const bool read = !AccountUsageEndpoints::unreadNotice(it.key());
        reading = reading || it->refreshing;
        failed = failed || (read && it->error);
        waiting = waiting || (read && !it->error);
        unsupported = unsupported || !read;
    }
    if (reading)
        return UsageEmptyCause::reading;
    if (failed)
        return UsageEmptyCause::failed;
    if (waiting)
        return UsageEmptyCause::waiting;
    if (unsupported)
        return UsageEmptyCause::unsupported;
    return state.connectedSources.isEmpty() ? UsageEmptyCause::notConnected
                                            : UsageEmptyCause::noQuotaConnected;
}

} // namespace

UsageEmptyCause UsageEmptyStates::cause(const UsageIntents::State& state, UsageTab tab)
{
    if (!state.observationUsageEnabled)
        return UsageEmptyCause::paused;
    return tab == UsageTab::trend ? trendCause(state) : quotaCause(state);
}

UsageEmptyState UsageEmptyStates::words(UsageTab tab, UsageEmptyCause cause)
{
    UsageEmptyState empty;
    const bool trend = tab == UsageTab::trend;
    empty.icon = trend ? u"chart.xyaxis.line"_s : u"gauge.with.dots.needle.0percent"_s;
    empty.title = trend ? LuneL(u"暂无 Token 趋势"_s) : LuneL(u"暂无可用额度"_s);
    const auto row = std::find_if(std::begin(table), std::end(table),
                                  [&](const Row& entry) { return entry.tab == tab && entry.cause == cause; });
    if (row != std::end(table))
        empty.detail = LuneL(QString::fromUtf16(row->detail));
    return empty;
}

} // namespace ferrolune

#pragma once

#include "app/usage/UsagePageRows.h"
#include "app/workbench/UsageIntents.h"

namespace ferrolune {

// Why a tab of the usage page has nothing to show: the first cause a person can act on.
enum class UsageEmptyCause
{
    paused,           // usage observation is off
    reading,          // a source the tab reads is being read
    failed,           // a read failed; its message stands above, on its source's line
    waiting,          // a source is connected and has provided nothing yet
    unsupported,      // the only sources connected are ones this build does not read
    noQuotaConnected, // sources are connected, none of them with its quota
    notConnected,     // nothing the tab reads is connected
};

// The usage page's empty states: the cause each tab's state holds, and the one table of the
// words that name it.
class UsageEmptyStates final
{
public:
    UsageEmptyStates() = delete;

    // The cause of an empty `tab` in `state`. The trend reads Codex alone.
    static UsageEmptyCause cause(const UsageIntents::State& state, UsageTab tab);
    // The icon, title and detail of an empty `tab` for its cause; the buttons are the caller's.
    static UsageEmptyState words(UsageTab tab, UsageEmptyCause cause);
};

} // namespace ferrolune
